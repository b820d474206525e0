// Test support: a data base that is no graticule, as another program might
// write one: segments of 1 to 17,000 points (the longest crossing the
// reader's blocks) scattered over the globe, each with a code and aux values
// of its own, corners the box of all points. Written through talvik's
// writer over in-memory files.
#ifndef TALVIK_TESTS_SUPPORT_GENERIC_DATABASE_H_
#define TALVIK_TESTS_SUPPORT_GENERIC_DATABASE_H_

#include <vector>

#include "tests/support/random_database.h"

namespace talvik::test_support {

struct GenericSegment {
  float code;
  float aux1;
  float aux2;
  int points;
};

// The segments of genericDatabase(), in index order.
inline std::vector<GenericSegment> genericSegments() {
  return {{7.0F, 0.0F, 0.0F, 2},        {-3.5F, 0.25F, -1.0e-3F, 1},
          {1.0e6F, -2.0F, 3.0e20F, 3},  {0.0F, 1.0F, 1.0F, 11},
          {42.0F, -0.1F, 0.1F, 64},     {-1.0F, 123456.0F, -7.0F, 300},
          {2.0F, 0.5F, 0.5F, 17000},    {9.0F, 0.0F, -65536.0F, 5}};
}

// Point `i` of the whole data base (0 from the first point record): a
// walk of small steps from a start that jumps with each segment, so that
// segments lie apart and their points near each other.
struct GenericPoint {
  double latitude;
  double longitude;
};
inline GenericPoint genericPoint(int segment, int i) {
  const double startLatitude = -80.0 + 23.0 * ((segment * 5) % 8);
  const double startLongitude = -170.0 + 43.0 * ((segment * 3) % 8);
  return {startLatitude + 0.001 * (i % 997) + 1.0e-7 * segment,
          startLongitude + 0.0007 * i - 1.0e-9 * i * i};
}

inline DatabaseBytes genericDatabase() {
  std::vector<PointList> points;
  std::vector<SegmentValues> values;
  const std::vector<GenericSegment> segments = genericSegments();
  for (std::size_t s = 0; s < segments.size(); ++s) {
    PointList& segment = points.emplace_back();
    for (int i = 0; i < segments[s].points; ++i) {
      const GenericPoint p = genericPoint(static_cast<int>(s), i);
      segment.push_back({p.latitude, p.longitude});
    }
    values.push_back({segments[s].code, segments[s].aux1, segments[s].aux2});
  }
  return databaseOf(points, values, "LINES", "Generic lines");
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_GENERIC_DATABASE_H_
