#include "gdal/segdb_spatial_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace talvik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

OGREnvelope box(double minX, double minY, double maxX, double maxY) {
  OGREnvelope e;
  e.MinX = minX;
  e.MinY = minY;
  e.MaxX = maxX;
  e.MaxY = maxY;
  return e;
}

struct Added {
  std::uint64_t points;
  OGREnvelope box;
};

SegmentRunIndex indexOf(const std::vector<Added>& segments, RunLimits limits) {
  SegmentRunIndex index(limits);
  for (const Added& s : segments) EXPECT_TRUE(index.add(s.points, s.box));
  index.finish();
  return index;
}

TEST(SegmentRunIndexTest, RunsEndAtTheSegmentOrPointLimitAndTouchingRunsJoin) {
  // Runs of at most 2 segments or 10 points: {1, 2} {3} {4, 5} {6}.
  const std::vector<Added> segments = {
      {2, box(0, 0, 1, 1)},  {2, box(1, 1, 2, 2)},    {12, box(10, 10, 11, 11)},
      {0, box(0, 0, 0, 0)},  {5, box(20, 0, 21, 1)},  {3, box(30, 30, 31, 31)},
  };
  const SegmentRunIndex index = indexOf(segments, {2, 10});
  EXPECT_EQ(index.segments(), 6U);
  EXPECT_EQ(index.runs(), 4U);
  struct Case {
    OGREnvelope query;
    std::vector<SegmentRange> ranges;
  } cases[] = {
      {box(0.5, 0.5, 0.6, 0.6), {{1, 2}}},
      {box(-5, -5, 100, 100), {{1, 6}}},           // runs that follow each other join
      {box(2, 2, 10, 10), {{1, 3}}},               // corners shared with the boxes
      {box(15, 0, 25, 5), {{4, 5}}},               // a segment without points adds nothing
      {box(0, 0, 11, 11), {{1, 3}}},
      {box(25, 25, 35, 35), {{6, 6}}},
      {box(2.5, 2.5, 9.5, 9.5), {}},
      {box(0, 0, 0, 0), {{1, 2}}},                 // a point query on a corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.rangesMeeting(c.query), c.ranges)
        << c.query.MinX << " " << c.query.MinY << " " << c.query.MaxX << " " << c.query.MaxY;
  }
}

// Two meridians of 20 pieces each, as a graticule writes them, in runs of 8:
// the first piece of the second meridian begins a run of its own, so that no
// run reaches from the top of one meridian to the bottom of the next. A run
// shorter than the limit for a jump goes on.
TEST(SegmentRunIndexTest, ARunEndsWhereTheSegmentsJumpAway) {
  std::vector<Added> segments;
  for (const double x : {0.0, 1.0}) {
    for (int y = 0; y < 20; ++y) segments.push_back({2, box(x, y, x, y + 1)});
  }
  const OGREnvelope query = box(0.9, 2.5, 1.1, 2.6);
  const SegmentRunIndex jumping = indexOf(segments, {8, 4096, 4});
  EXPECT_EQ(jumping.runs(), 6U);
  EXPECT_THAT(jumping.rangesMeeting(query), ElementsAre(SegmentRange{21, 28}));
  const SegmentRunIndex goingOn = indexOf(segments, {8, 4096, 5});
  EXPECT_EQ(goingOn.runs(), 5U);
  EXPECT_THAT(goingOn.rangesMeeting(query), ElementsAre(SegmentRange{17, 24}));
}

TEST(SegmentRunIndexTest, BoxesOfSinglesHoldEveryDoubleTheyWereMadeOf) {
  // 0.1 and 1/3 are no singles: the box is widened to the next one out, so
  // a query that touches the exact value still meets it.
  const double values[] = {0.1, 1.0 / 3.0, -0.1, 40.000000000001, -105.99999999999, 1e-40, 1e38};
  for (const double v : values) {
    const SegmentRunIndex index = indexOf({{1, box(v, v, v, v)}}, {});
    EXPECT_THAT(index.rangesMeeting(box(v, v, v, v)), ElementsAre(SegmentRange{1, 1})) << v;
    // ... and by no more than that.
    const auto single = static_cast<float>(v);
    const double twoAbove = std::nextafter(std::nextafter(single, INFINITY), INFINITY);
    const double twoBelow = std::nextafter(std::nextafter(single, -INFINITY), -INFINITY);
    EXPECT_THAT(index.rangesMeeting(box(twoAbove, twoAbove, 1e300, 1e300)), IsEmpty()) << v;
    EXPECT_THAT(index.rangesMeeting(box(-1e300, -1e300, twoBelow, twoBelow)), IsEmpty()) << v;
  }
  const SegmentRunIndex none = indexOf({{0, box(0, 0, 0, 0)}, {0, box(1, 1, 1, 1)}}, {});
  EXPECT_THAT(none.rangesMeeting(box(-1e300, -1e300, 1e300, 1e300)), IsEmpty());
}

// Clustered and scattered segments, small and long, over more than one group
// of runs: every segment whose box meets a query lies in the ranges given,
// the ranges are whole runs in order, and neighbouring ones are joined.
TEST(SegmentRunIndexTest, RangesHoldEverySegmentThatMeetsTheQuery) {
  std::mt19937 random(16);
  std::uniform_real_distribution<double> where(-180, 180);
  std::uniform_real_distribution<double> size(0, 2);
  std::uniform_int_distribution<int> points(0, 30);
  for (const bool scattered : {false, true}) {
    std::vector<Added> segments;
    double x = -180;
    for (int k = 0; k < 5000; ++k) {
      x = scattered ? where(random) : std::fmod(x + 180.05, 360.0) - 180;
      const double y = scattered ? where(random) / 2 : std::sin(k / 50.0) * 80;
      const double w = k % 97 == 0 ? 90 : size(random);
      segments.push_back({static_cast<std::uint64_t>(points(random)), box(x, y, x + w, y + w / 2)});
    }
    const RunLimits limits{7, 60};
    const SegmentRunIndex index = indexOf(segments, limits);
    EXPECT_GT(index.runs(), 5000U / 7);
    std::uint64_t smallQueryReads = 0;
    std::uint64_t smallQueries = 0;
    for (int q = 0; q < 300; ++q) {
      const double qx = where(random);
      const double qy = where(random) / 2;
      const double qs = q % 10 == 0 ? 50 : size(random) / 4;
      const OGREnvelope query = box(qx, qy, qx + qs, qy + qs);
      const std::vector<SegmentRange> ranges = index.rangesMeeting(query);
      std::vector<bool> inRanges(segments.size() + 1, false);
      std::uint64_t previousLast = 0;
      for (const SegmentRange& r : ranges) {
        ASSERT_LE(r.first, r.last);
        ASSERT_TRUE(r.first >= 1 && (previousLast == 0 || r.first > previousLast + 1))
            << "ranges in order, neighbours joined";
        previousLast = r.last;
        for (std::uint64_t k = r.first; k <= r.last; ++k) inRanges[k] = true;
      }
      for (std::size_t k = 1; k <= segments.size(); ++k) {
        const Added& s = segments[k - 1];
        const bool meets = s.points > 0 && s.box.Intersects(query);
        ASSERT_TRUE(!meets || inRanges[k]) << "segment " << k << " query " << q;
      }
      if (qs < 1) {
        for (const SegmentRange& r : ranges) smallQueryReads += r.last - r.first + 1;
        ++smallQueries;
      }
    }
    // Clustered segments are found in few runs; scattered ones in most.
    const double share = static_cast<double>(smallQueryReads) /
                         static_cast<double>(smallQueries * segments.size());
    if (scattered) {
      EXPECT_GT(share, 0.3);
    } else {
      EXPECT_LT(share, 0.05);
    }
  }
}

TEST(SegmentRunIndexTest, TakesTwentyBytesARunAndABoxForEverySixtyFourRuns) {
  SegmentRunIndex index;
  for (int k = 0; k < 64 * 640; ++k) index.add(2, box(k, 0, k + 1, 1));
  index.finish();
  EXPECT_EQ(index.runs(), 640U);
  EXPECT_EQ(index.memoryBytes(), 640U * 20 + 10 * 16);
  // A query in the middle reads the one run (of 64 segments) it meets.
  EXPECT_THAT(index.rangesMeeting(box(6400.5, 0.2, 6400.6, 0.3)),
              ElementsAre(SegmentRange{6401, 6464}));
}

}  // namespace
}  // namespace talvik
