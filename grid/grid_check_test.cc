/*
 * Tests the closed-form grid counts and refusals against three kinds of evidence: sample grids
 * with known counts, hand-picked grids on either side of a limit, and a brute-force model of the
 * loops. The tables hand their rows to a shared checker that compares the refusal from
 * checkGridSpec. The model runs the nested loops pass by pass in 64-bit integers, and a randomized
 * test compares its faults and counts with shapeOfGrid near the 32-bit edges. The model shares
 * pointStepFor with the code under test, so an error in that rounding would not show up as a
 * disagreement here.
 */
#include "grid/grid_check.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "grid/stepping_rule.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::sampleGrids;
using test_support::withBox;

// These have the 32-bit ArcSeconds type, so a box written as an offset from them must itself stay
// in range. The value that crosses the edge is left to form inside the code under test.
constexpr ArcSeconds kMin = std::numeric_limits<ArcSeconds>::min();
constexpr ArcSeconds kMax = std::numeric_limits<ArcSeconds>::max();

TEST(ShapeOfGridTest, CountsEverySampleGridExactly) {
  for (const test_support::SampleGrid& grid : sampleGrids()) {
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

// The box has one parallel and is exactly one lonStep wide, so one piece exists and pointsPerPiece
// is that piece's count. The scan starts at 6 because lonStep 1 to 5 gives pointStep 0.
TEST(ShapeOfGridTest, NoParallelPieceHasMoreThanFifteenPoints) {
  std::int64_t most = 0;
  for (ArcSeconds lonStep = 6; lonStep <= 100'000; ++lonStep) {
    const std::int64_t points = shapeOfGrid(withBox(0, 0, 1, 0, lonStep, lonStep)).pointsPerPiece;
    ASSERT_LE(points, kMostPointsPerPiece) << lonStep;
    // From 46 on, pointStep is at least 5 and its rounding error is too small to move the count
    // outside 10 to 11. For example 46 / 5 + 1 = 10 and 54 / 5 + 1 = 11, while 45 still rounds
    // down to 4 and gives 45 / 4 + 1 = 12.
    if (lonStep >= 46) {
      ASSERT_GE(points, 10) << lonStep;
      ASSERT_LE(points, 11) << lonStep;
    }
    most = std::max(most, points);
  }
  // Equality shows that the bound is reached, not just respected: lonStep 14 has pointStep 1 and
  // so 14 / 1 + 1 points.
  EXPECT_EQ(most, kMostPointsPerPiece);
  EXPECT_EQ(shapeOfGrid(withBox(0, 0, 1, 0, 14, 14)).pointsPerPiece, 15);
}

struct RefusalCase {
  std::string label;
  GridSpec spec;
  GridRefusal refusal;
};

// Takes a pointer range so that tables of different lengths can share it. EXPECT lets the
// remaining rows run after a mismatch, and the label tells which row failed.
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
// 399 pieces have 400 meridians because both ends count. pointStepFor(35) rounds the tie 3.5 to 4,
// hence 35 / 4 + 1 = 9 points.
constexpr ArcSeconds kFullEast = 399 * 35;

TEST(CheckGridSpecTest, AcceptsExactlyTheLastExactRecord) {
  EXPECT_EQ(shapeOfGrid(withBox(0, 0, 1800, 0, kFullParallel, 10)).lastPointRecord,
            static_cast<std::int64_t>(kMaxRecordNumber));
  EXPECT_EQ(shapeOfGrid(withBox(0, kFullNorth, 1800, 0, kFullEast, 35)).lastPointRecord,
            static_cast<std::int64_t>(kMaxRecordNumber));
  // Where south equals north, the meridian limit north - latStep lies beyond south in the step's
  // direction, so no meridian piece exists and parallel pieces alone fill the records. One more
  // 11-point piece then moves the last record from 16,777,216 to 16,777,227.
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

// A zero pointStep matters only if a piece is walked. With lonStep 5, east 5 gives the limit 0 and
// one piece, but east 4 gives the limit -1, below west, and none. A negative latStep on a
// northward range leaves no parallel at all.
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

// Most rows sit on or just past an edge. With north at kMax - 3600 and latStep 3600 the counter's
// last step lands on kMax and is accepted; one second further north it is refused. The last three
// rows each have two faults and fix which one is reported.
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

// The generator's loops run literally in 64-bit integers, watching every
// limit, sum and counter step the generator would form for leaving the 32-bit
// range, and stopping at the first such value. A point loop with step 0 is
// noted and passed over, as if it ended: range faults behind it count first.
struct LiteralRun {
  // Once set it stays set and ends all the walks, so the counts are then partial and must not be
  // compared.
  bool rangeFault = false;
  bool endless = false;
  std::int64_t segments = 0;
  // Must equal kHeaderRecords, from which shapeOfGrid starts the same count.
  std::int64_t lastPointRecord = 5;
};

LiteralRun runLiterally(const GridSpec& s) {
  LiteralRun run;
  auto stopped = [&] { return run.rangeFault; };
  // Returns the value even when it is out of range, so it can wrap a limit or a step in place; the
  // fault flag is what stops the loops.
  auto check = [&](std::int64_t value) {
    if (value < kMin || value > kMax) run.rangeFault = true;
    return value;
  };
  // Tests stopped() before the counter, so a limit that faulted while the arguments were evaluated
  // gives no pass at all.
  auto walk = [&](std::int64_t start, std::int64_t limit, std::int64_t step, auto&& body) {
    for (std::int64_t c = start; !stopped() && (step < 0 ? c >= limit : c <= limit);
         c = check(c + step)) {
      // Inside the loop, so a zero step counts as endless only if the first test passes, just as
      // walkLoop decides it.
      if (step == 0) {
        run.endless = true;
        return;
      }
      body(c);
    }
  };
  // The inner limit is formed in the body, hence only when an outer pass exists. This matches the
  // early return of walkMeridianPass when there are no meridians.
  walk(s.west, s.east, s.lonStep, [&](std::int64_t) {
    walk(s.south, check(std::int64_t{s.north} - s.latStep), s.latStep, [&](std::int64_t y) {
      check(y + s.latStep);
      ++run.segments;
      run.lastPointRecord += 2;
    });
  });
  walk(s.south, s.north, s.latStep, [&](std::int64_t) {
    walk(s.west, check(std::int64_t{s.east} - s.lonStep), s.lonStep, [&](std::int64_t x) {
      // The point loop's limit x + lonStep is checked too, and each point adds one record, whereas
      // a meridian piece adds a fixed two.
      walk(x, check(x + s.lonStep), pointStepFor(s.lonStep),
           [&](std::int64_t) { ++run.lastPointRecord; });
      ++run.segments;
    });
  });
  return run;
}

TEST(CheckGridSpecTest, AgreesWithLiteralLoopsNearTheThirtyTwoBitEdges) {
  std::mt19937 random(20240611);
  auto uniform = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  // A range of `span` near the bottom, the middle or the top of the range.
  auto placeRange = [&](ArcSeconds& low, ArcSeconds& high) {
    // Short spans keep the literal loops quick and the record counts far below the limit, so
    // kTooManyRecords is never the expected answer.
    const std::int64_t span = uniform(0, 300);
    switch (uniform(0, 2)) {
      case 0: low = static_cast<ArcSeconds>(kMin + uniform(0, 100)); break;
      case 1: low = static_cast<ArcSeconds>(uniform(-200, 200)); break;
      // Subtracting span as well keeps high at or below kMax, so the cast below loses nothing.
      default: low = static_cast<ArcSeconds>(kMax - uniform(0, 100) - span); break;
    }
    high = static_cast<ArcSeconds>(low + span);
  };
  // Never draws zero, which shapeOfGrid does not accept. About a quarter of the steps are
  // negative, and sizes 1 to 5 produce pointStep 0.
  auto step = [&] {
    const auto size = static_cast<ArcSeconds>(uniform(1, 60));
    return uniform(0, 3) == 0 ? -size : size;
  };
  int rangeFaults = 0, endlessLoops = 0;
  for (int i = 0; i < 20000; ++i) {
    // All six range and step fields are replaced below; shapeOfGrid does not read the others.
    GridSpec spec = test_support::workedExample();
    placeRange(spec.south, spec.north);
    placeRange(spec.west, spec.east);
    spec.latStep = step();
    spec.lonStep = step();
    const LiteralRun run = runLiterally(spec);
    const GridRefusal refusal = checkGridSpec(spec);
    SCOPED_TRACE(::testing::Message() << spec.south << ".." << spec.north << " by " << spec.latStep
                                      << ", " << spec.west << ".." << spec.east << " by "
                                      << spec.lonStep);
    // The branches follow the order of GridRefusal, so a run with both faults must report the
    // range.
    if (run.rangeFault) {
      ASSERT_EQ(refusal, GridRefusal::kArithmeticRange);
    } else if (run.endless) {
      ASSERT_EQ(refusal, GridRefusal::kPointStepTooSmall);
    } else {
      ASSERT_EQ(refusal, GridRefusal::kNone);
      const GridShape shape = shapeOfGrid(spec);
      ASSERT_EQ(shape.segmentCount, run.segments);
      ASSERT_EQ(shape.lastPointRecord, run.lastPointRecord);
    }
    rangeFaults += run.rangeFault;
    // Counts only runs whose expected refusal was kPointStepTooSmall.
    endlessLoops += run.endless && !run.rangeFault;
  }
  // The sample reaches the refusals often enough to mean something.
  EXPECT_GT(rangeFaults, 1000);
  EXPECT_GT(endlessLoops, 400);
}

}  // namespace
}  // namespace talvik
