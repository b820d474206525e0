// What a feature's geometry gives a segment data base: one segment for each
// line, each part of a multi-line and each ring of a polygon (closed as
// stored), the lines and rings of a geometry collection, in the order the
// geometry holds them. Coordinates are taken as x longitude, y latitude; Z
// and M are dropped.
#ifndef TALVIK_GDAL_SEGDB_GEOMETRY_H_
#define TALVIK_GDAL_SEGDB_GEOMETRY_H_

#include <ogr_geometry.h>

#include <cstddef>
#include <span>
#include <vector>

#include "database/segments/segment_writer.h"  // GeoPoint

namespace talvik {

// The segments of one geometry, kept in one buffer that is reused from
// feature to feature.
class SegmentParts {
 public:
  void clear() {
    points_.clear();
    ends_.clear();
  }
  void addPoint(double longitude, double latitude) { points_.push_back({latitude, longitude}); }
  void endPart() { ends_.push_back(points_.size()); }

  std::size_t partCount() const { return ends_.size(); }
  std::span<const GeoPoint> part(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::span(points_).subspan(begin, ends_[i] - begin);
  }
  std::span<const GeoPoint> allPoints() const { return points_; }

 private:
  std::vector<GeoPoint> points_;
  std::vector<std::size_t> ends_;  // one past the last point of each part
};

enum class PartsOutcome {
  kLines,         // at least one segment
  kEmpty,         // no point at all: the feature is skipped
  kOnePointLine,  // a line or ring of one point: the feature is refused
  kNoLines,       // points only: the feature is refused
};

// Collects the segments of `geometry` into `parts` (cleared first). Curves
// are expected linearised already (OGRGeometry::getLinearGeometry); a curve
// still met is linearised here. Empty lines and rings are passed over;
// points and multi-points inside a collection are left out.
PartsOutcome collectParts(const OGRGeometry& geometry, SegmentParts& parts);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_GEOMETRY_H_
