// The shapes of generated grids, read back from the bytes: counts, record
// numbering and every point's degrees, for the sample grids.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "grid/graticule.h"
#include "tests/support/decoded_database.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::DecodedDatabase;
using Point = std::pair<std::int64_t, std::int64_t>;  // latitude, longitude seconds
using Segment = std::vector<Point>;

// The segments the loops of the generator visit, walked in 64-bit integers.
std::vector<Segment> expectedSegments(const GridSpec& s) {
  // Both limits are inclusive and the sign of the step picks the comparison, so descending axes
  // work too. In 64 bits the last addition cannot wrap for 32-bit grid values. A step of 0 would
  // never end.
  auto walk = [](std::int64_t start, std::int64_t limit, std::int64_t step, auto&& body) {
    for (std::int64_t c = start; step < 0 ? c >= limit : c <= limit; c += step) body(c);
  };
  std::vector<Segment> segments;
  walk(s.west, s.east, s.lonStep, [&](std::int64_t x) {
    // The last piece starts one latStep before the north edge, because each piece adds latStep to
    // reach its top.
    walk(s.south, std::int64_t{s.north} - s.latStep, s.latStep,
         [&](std::int64_t y) { segments.push_back({{y, x}, {y + s.latStep, x}}); });
  });
  // Halves go to the even neighbour under the default rounding mode: 1805 gives 180.5 and so 180,
  // while 1815 gives 181.5 and so 182.
  const auto pointStep = static_cast<std::int64_t>(std::nearbyint(s.lonStep / 10.0));
  walk(s.south, s.north, s.latStep, [&](std::int64_t y) {
    walk(s.west, std::int64_t{s.east} - s.lonStep, s.lonStep, [&](std::int64_t x) {
      Segment piece;
      // The end of the piece is a point only when pointStep divides lonStep; otherwise the piece
      // stops at the last whole step before it.
      walk(x, x + s.lonStep, pointStep, [&](std::int64_t z) { piece.push_back({y, z}); });
      segments.push_back(piece);
    });
  });
  return segments;
}

// The same single division the generator makes, so the tests can compare doubles for exact
// equality.
double degrees(std::int64_t seconds) { return static_cast<double>(seconds) / 3600.0; }

// Closes the data base before taking the bytes, and hands back the raw file sizes so that callers
// can check them apart from the decoded counts.
DecodedDatabase generateAndDecode(const GridSpec& spec, FailureCode& result, std::size_t& ndxSize,
                                  std::size_t& lsfSize) {
  MemoryFileSystem files;
  SegmentWriter database(files);
  result = generateGraticule(database, "GRID1", spec);
  database.closeDatabase();
  const test_support::Bytes index = files.contents("GRID1.NDX");
  const test_support::Bytes coordinates = files.contents("GRID1.LSF");
  ndxSize = index.size();
  lsfSize = coordinates.size();
  return test_support::decodeDatabase(index, coordinates);
}

TEST(GraticuleCountsTest, SampleGridsReadBackWithTheirShapes) {
  for (const test_support::SampleGrid& grid : test_support::sampleGrids()) {
    SCOPED_TRACE(grid.label);
    FailureCode result;
    std::size_t ndxSize = 0, lsfSize = 0;
    const DecodedDatabase db = generateAndDecode(grid.spec, result, ndxSize, lsfSize);
    ASSERT_EQ(result, kNoFailure);
    EXPECT_EQ(db.segmentCount, static_cast<double>(grid.segmentCount));
    EXPECT_EQ(db.pointHeaderCount, 5.0);
    EXPECT_EQ(db.lastPointRecord, static_cast<double>(grid.lastPointRecord));
    // One header record stands before the entries, each 20 bytes long.
    EXPECT_EQ(ndxSize, static_cast<std::size_t>(grid.segmentCount + 1) * 20);
    // Fatal on a mismatch, since the loops below index the decoded records by number.
    ASSERT_EQ(lsfSize, static_cast<std::size_t>(grid.lastPointRecord) * 16);

    // The corners describe the box as entered.
    const GridSpec& s = grid.spec;
    const Point corners[] = {{s.north, s.west}, {s.south, s.west}, {s.south, s.east},
                             {s.north, s.east}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(db.records[i].latitude, degrees(corners[i].first)) << "corner " << i + 1;
      EXPECT_EQ(db.records[i].longitude, degrees(corners[i].second)) << "corner " << i + 1;
    }

    const std::vector<Segment> expected = expectedSegments(grid.spec);
    ASSERT_EQ(db.entries.size(), expected.size());
    // Every meridian piece comes before the first parallel piece, so the segment's index alone
    // tells which shape to expect.
    const std::size_t meridianPieces =
        static_cast<std::size_t>(grid.meridians * grid.piecesPerMeridian);
    // Record 1 holds the title and records 2 to 5 the corners, so points begin at 6. A first
    // meridian piece takes 6 and 7, and the next segment starts at 8.
    double nextRecord = 6.0;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      const test_support::DecodedEntry& entry = db.entries[n];
      const std::size_t points = n < meridianPieces ? 2 : static_cast<std::size_t>(grid.pointsPerPiece);
      ASSERT_EQ(expected[n].size(), points) << "segment " << n + 1;
      EXPECT_EQ(entry.firstPointRecord, nextRecord) << "segment " << n + 1;
      EXPECT_EQ(entry.lastPointRecord, nextRecord + static_cast<double>(points) - 1.0);
      EXPECT_EQ(entry.segmentCode, 5.0);
      EXPECT_EQ(entry.auxValue1, 0.0);
      EXPECT_EQ(entry.auxValue2, 0.0);
      for (std::size_t i = 0; i < points; ++i) {
        const auto record = static_cast<std::size_t>(nextRecord) + i;
        // The decoded records start at record 2, so record 6 is element 4.
        EXPECT_EQ(db.records[record - 2].latitude, degrees(expected[n][i].first)) << record;
        EXPECT_EQ(db.records[record - 2].longitude, degrees(expected[n][i].second)) << record;
      }
      nextRecord += static_cast<double>(points);
    }
  }
}

// Where the first parallel piece ends, counted from its start.
TEST(GraticuleCountsTest, ParallelPiecesEndAtTheirLastWholePointStep) {
  struct Case {
    ArcSeconds lonStep;
    std::int64_t points;
    std::int64_t lastPointAt;
  };
  // The steps are chosen around the rounding of lonStep / 10. For 1795 the point step is 180 and
  // ten points end at 1620, as 1800 would pass the piece's end. For 35 it is 4, giving nine points
  // up to 32. For 6 it is 1, and the seventh point falls on the end itself.
  const Case cases[] = {{1800, 11, 1800}, {1805, 11, 1800}, {1795, 10, 1620}, {1815, 10, 1638},
                        {35, 9, 32},      {15, 8, 14},      {6, 7, 6},        {14, 15, 14},
                        {45, 12, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lonStep);
    FailureCode result;
    std::size_t ndxSize = 0, lsfSize = 0;
    const DecodedDatabase db = generateAndDecode(test_support::twoPiecesOf(c.lonStep, c.points).spec,
                                                 result, ndxSize, lsfSize);
    ASSERT_EQ(result, kNoFailure);
    ASSERT_EQ(db.entries.size(), 2U);
    EXPECT_EQ(db.entries[0].lastPointRecord - db.entries[0].firstPointRecord + 1,
              static_cast<double>(c.points));
    const auto last = static_cast<std::size_t>(db.entries[0].lastPointRecord);
    // Comparing with the bare offset works only for a piece that starts at longitude 0.
    EXPECT_EQ(db.records[last - 2].longitude, degrees(c.lastPointAt));
  }
}

}  // namespace
}  // namespace talvik
