#include "grid/grid_check.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "grid/test_grids.h"

namespace talvik {
namespace {

using testing::sampleGrids;
using testing::withBox;

constexpr ArcSeconds kMin = std::numeric_limits<ArcSeconds>::min();
constexpr ArcSeconds kMax = std::numeric_limits<ArcSeconds>::max();

TEST(ShapeOfGridTest, CountsEverySampleGridExactly) {
  for (const testing::SampleGrid& grid : sampleGrids()) {
    SCOPED_TRACE(grid.label);
    const GridShape shape = shapeOfGrid(grid.spec);
    EXPECT_TRUE(shape.inRange);
    EXPECT_FALSE(shape.endlessPointLoop);
    EXPECT_EQ(shape.meridians, grid.meridians);
    EXPECT_EQ(shape.piecesPerMeridian, grid.piecesPerMeridian);
    EXPECT_EQ(shape.parallels, grid.parallels);
    EXPECT_EQ(shape.piecesPerParallel, grid.piecesPerParallel);
    EXPECT_EQ(shape.pointsPerPiece, grid.pointsPerPiece);
    EXPECT_EQ(shape.segmentCount, grid.segmentCount);
    EXPECT_EQ(shape.lastPointRecord, grid.lastPointRecord);
    EXPECT_EQ(checkGridSpec(grid.spec), GridRefusal::kNone);
  }
}

struct RefusalCase {
  std::string label;
  GridSpec spec;
  GridRefusal refusal;
};

void expectRefusals(const RefusalCase* begin, const RefusalCase* end) {
  for (const RefusalCase* c = begin; c != end; ++c) {
    EXPECT_EQ(checkGridSpec(c->spec), c->refusal) << c->label;
  }
}

// 1,525,201 parallel pieces of 11 points fill records 6 to 16,777,216.
constexpr ArcSeconds kFullParallel = 1'525'201 * 10;
// 400 meridians of 3,820 pieces and 3,821 parallels of 399 nine-point
// pieces: 5 + 3,056,000 + 13,721,211 = 16,777,216 records.
constexpr ArcSeconds kFullNorth = 3820 * 1800;
constexpr ArcSeconds kFullEast = 399 * 35;

TEST(CheckGridSpecTest, AcceptsExactlyTheLastExactRecord) {
  EXPECT_EQ(shapeOfGrid(withBox(0, 0, 1800, 0, kFullParallel, 10)).lastPointRecord,
            kLastExactRecord);
  EXPECT_EQ(shapeOfGrid(withBox(0, kFullNorth, 1800, 0, kFullEast, 35)).lastPointRecord,
            kLastExactRecord);
  const RefusalCase cases[] = {
      {"parallel pieces up to the limit", withBox(0, 0, 1800, 0, kFullParallel, 10),
       GridRefusal::kNone},
      {"one parallel piece more", withBox(0, 0, 1800, 0, kFullParallel + 10, 10),
       GridRefusal::kTooManyRecords},
      {"negative latStep, up to the limit", withBox(5, 5, -1800, 0, kFullParallel, 10),
       GridRefusal::kNone},
      {"negative latStep, one piece more", withBox(5, 5, -1800, 0, kFullParallel + 10, 10),
       GridRefusal::kTooManyRecords},
      {"mixed grid up to the limit", withBox(0, kFullNorth, 1800, 0, kFullEast, 35),
       GridRefusal::kNone},
      {"mixed grid, one meridian more", withBox(0, kFullNorth, 1800, 0, kFullEast + 35, 35),
       GridRefusal::kTooManyRecords},
      {"mixed grid, one parallel more", withBox(0, kFullNorth + 1800, 1800, 0, kFullEast, 35),
       GridRefusal::kTooManyRecords},
      // 15-point pieces: 1,118,480 of them end at record 16,777,205.
      {"15-point pieces below the limit", withBox(0, 0, 1800, 0, 1'118'480 * 14, 14),
       GridRefusal::kNone},
      {"15-point pieces past the limit", withBox(0, 0, 1800, 0, 1'118'481 * 14, 14),
       GridRefusal::kTooManyRecords},
      // Counts whose products pass 64 bits must not wrap into acceptance.
      {"counts beyond 64 bits",
       withBox(-2'147'483'000, 2'147'483'000, 1, -2'147'483'000, 2'147'483'000, 6),
       GridRefusal::kTooManyRecords},
  };
  expectRefusals(std::begin(cases), std::end(cases));
}

TEST(CheckGridSpecTest, RefusesPointStepZeroOnlyWhereParallelPiecesExist) {
  const RefusalCase cases[] = {
      {"lonStep 1", withBox(0, 0, 1800, 0, 100, 1), GridRefusal::kPointStepTooSmall},
      {"lonStep 4", withBox(0, 3600, 1800, 0, 100, 4), GridRefusal::kPointStepTooSmall},
      {"lonStep 5, one piece", withBox(0, 0, 1800, 0, 5, 5), GridRefusal::kPointStepTooSmall},
      {"lonStep 5, range too short", withBox(0, 0, 1800, 0, 4, 5), GridRefusal::kNone},
      {"lonStep 5, west = east", withBox(0, 3600, 1800, 7, 7, 5), GridRefusal::kNone},
      {"lonStep 3, no parallel", withBox(0, 3600, -1800, 0, 100, 3), GridRefusal::kNone},
      {"lonStep -3", withBox(0, 3600, 1800, 0, 100, -3), GridRefusal::kNone},
      {"lonStep 6", withBox(0, 0, 1800, 0, 100, 6), GridRefusal::kNone},
  };
  expectRefusals(std::begin(cases), std::end(cases));
}

TEST(CheckGridSpecTest, RefusesEvaluatedArithmeticOutsideThirtyTwoBits) {
  const RefusalCase cases[] = {
      // The parallel loop's last step, y + latStep, lands exactly on the top.
      {"last parallel step reaches INT32_MAX",
       withBox(kMax - 3600 - 7200, kMax - 3600, 3600, 0, 0, 1800), GridRefusal::kNone},
      {"last parallel step passes INT32_MAX",
       withBox(kMax - 3599 - 7200, kMax - 3599, 3600, 0, 0, 1800), GridRefusal::kArithmeticRange},
      {"north - latStep below INT32_MIN", withBox(kMin + 100, kMin + 100, 3600, 0, 0, 1800),
       GridRefusal::kArithmeticRange},
      {"north - latStep above INT32_MAX", withBox(kMax - 100, kMax - 100, -3600, 0, 0, 1800),
       GridRefusal::kArithmeticRange},
      {"east - lonStep below INT32_MIN", withBox(0, 0, 1800, kMin, kMin + 5, 10),
       GridRefusal::kArithmeticRange},
      {"east - lonStep never formed without parallels",
       withBox(0, 1800, -1800, kMin, kMin + 5, 10), GridRefusal::kNone},
      {"east - lonStep above INT32_MAX", withBox(0, 0, 1800, kMax - 5, kMax - 5, -10),
       GridRefusal::kArithmeticRange},
      {"negative lonStep steps below INT32_MIN", withBox(0, 1800, 1800, kMin + 3, kMin + 3, -10),
       GridRefusal::kArithmeticRange},
      {"negative lonStep steps onto INT32_MIN", withBox(0, 1800, 1800, kMin + 10, kMin + 10, -10),
       GridRefusal::kNone},
      {"last meridian step reaches INT32_MAX",
       withBox(0, 1800, -1800, kMax - 1800 - 3600, kMax - 1800, 1800), GridRefusal::kNone},
      {"last meridian step passes INT32_MAX",
       withBox(0, 1800, -1800, kMax - 1799 - 3600, kMax - 1799, 1800),
       GridRefusal::kArithmeticRange},
      {"range fault before too many records", withBox(0, 0, 1800, kMin, kMax - 5, 10),
       GridRefusal::kArithmeticRange},
      {"range fault before pointStep 0", withBox(0, 0, 1800, kMax - 7, kMax, 3),
       GridRefusal::kArithmeticRange},
      {"pointStep 0 before too many records", withBox(0, 0, 1800, 0, 100'000'000, 3),
       GridRefusal::kPointStepTooSmall},
  };
  expectRefusals(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace talvik
