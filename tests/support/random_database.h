// Test support: data bases of many random segments, written by the data
// base writer over in-memory files, in the order given, as a GIS layer
// would put them into a data base: lying together or scattered.
#ifndef TALVIK_TESTS_SUPPORT_RANDOM_DATABASE_H_
#define TALVIK_TESTS_SUPPORT_RANDOM_DATABASE_H_

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "database/segments/segment_writer.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/memory_file_system.h"

namespace talvik::test_support {

// Points as latitude, longitude; an empty segment is stored as an entry of
// no points (first point record one after the last).
using PointList = std::vector<GeoPoint>;

// What an index entry holds beside its point records.
struct SegmentValues {
  float code = 7.0F;
  float aux1 = 0.0F;
  float aux2 = 0.0F;
};

// The data base `name` titled `title`, holding `segments` in order, with
// values[k] for segment k (code 7 and aux values 0 for all when `values` is
// empty), and the corners of the box around every point.
inline DatabaseBytes databaseOf(const std::vector<PointList>& segments,
                                const std::vector<SegmentValues>& values = {},
                                const std::string& name = "GRID1",
                                const std::string& title = "GENERIC") {
  MemoryFileSystem files;
  SegmentWriter database(files);
  if (database.openDatabase(name).failed()) std::abort();
  double south = 90, north = -90, west = 180, east = -180;
  float record = 6;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const float first = record;
    for (const GeoPoint& p : segments[s]) {
      if (database.writePoint(record, p.latitude, p.longitude).failed()) std::abort();
      record += 1;
      south = std::min(south, p.latitude);
      north = std::max(north, p.latitude);
      west = std::min(west, p.longitude);
      east = std::max(east, p.longitude);
    }
    const SegmentValues v = values.empty() ? SegmentValues{} : values.at(s);
    if (database.writeIndexEntry(static_cast<float>(s + 1), first, record - 1, v.code, v.aux1,
                                 v.aux2)
            .failed()) {
      std::abort();
    }
  }
  const CornerTable corners = {GeoPoint{north, west}, GeoPoint{south, west}, GeoPoint{south, east},
                               GeoPoint{north, east}};
  if (database.writeHeaders(static_cast<float>(segments.size()), 5.0F, record - 1, title, corners)
          .failed() ||
      database.closeDatabase().failed()) {
    std::abort();
  }
  return {files.contents(name + ".NDX"), files.contents(name + ".LSF")};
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
