// Test support: data bases of many random segments, written by the data
// base writer over in-memory files, in the order given, as a GIS layer
// would put them into a data base: lying together or scattered.
#ifndef TALVIK_TESTS_SUPPORT_RANDOM_DATABASE_H_
#define TALVIK_TESTS_SUPPORT_RANDOM_DATABASE_H_

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "database/segment_database.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/memory_file_system.h"

namespace talvik::test_support {

// Points as latitude, longitude; an empty segment is stored as an entry of
// no points (first point record one after the last).
using PointList = std::vector<GeoPoint>;

// The data base GRID1 holding `segments` in order, code 7 and aux values
// 0, with the corners of the box around every point.
inline DatabaseBytes databaseOf(const std::vector<PointList>& segments) {
  MemoryFileSystem files;
  SegmentDatabase database(files);
  database.openDatabase("GRID1");
  double south = 90, north = -90, west = 180, east = -180;
  float record = 6;
  float number = 0;
  for (const PointList& segment : segments) {
    const float first = record;
    for (const GeoPoint& p : segment) {
      database.writePoint(record, p.latitude, p.longitude);
      record += 1;
      south = std::min(south, p.latitude);
      north = std::max(north, p.latitude);
      west = std::min(west, p.longitude);
      east = std::max(east, p.longitude);
    }
    number += 1;
    database.writeIndexEntry(number, first, record - 1, 7.0F, 0.0F, 0.0F);
  }
  const CornerTable corners = {GeoPoint{north, west}, GeoPoint{south, west}, GeoPoint{south, east},
                               GeoPoint{north, east}};
  database.writeHeaders(number, 5.0F, record - 1, "GENERIC", corners);
  database.closeDatabase();
  return {files.contents("GRID1.NDX"), files.contents("GRID1.LSF")};
}

// `count` segments of 0 or 2 to 12 points (short walks of up to a degree, now
// and then a long one), each starting where the last ended when
// `clustered`, else anywhere on the globe.
inline std::vector<PointList> randomSegments(int count, bool clustered, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> latitude(-89, 89);
  std::uniform_real_distribution<double> longitude(-179, 179);
  std::uniform_real_distribution<double> step(-0.1, 0.1);
  std::uniform_int_distribution<int> points(0, 12);
  std::vector<PointList> segments;
  GeoPoint at{latitude(random), longitude(random)};
  for (int k = 0; k < count; ++k) {
    if (!clustered) at = {latitude(random), longitude(random)};
    const double reach = k % 53 == 0 ? 40.0 : 1.0;
    PointList segment;
    const int n = k % 41 == 0 ? 0 : std::max(points(random), 2);
    for (int i = 0; i < n; ++i) {
      segment.push_back(at);
      at.latitude = std::clamp(at.latitude + reach * step(random), -89.0, 89.0);
      at.longitude = std::clamp(at.longitude + reach * step(random), -179.0, 179.0);
    }
    segments.push_back(segment);
  }
  return segments;
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_RANDOM_DATABASE_H_
