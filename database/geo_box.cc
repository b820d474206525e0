/*
 * Finds a box by widening one that starts at the first point, so each edge is a value some point
 * holds; an empty span has no such start.
 */
#include "database/geo_box.h"

#include <algorithm>

namespace talvik {

GeoBox boxOfPoints(std::span<const GeoPoint> points) {
  const GeoPoint& first = points.front();
  GeoBox box{first.longitude, first.latitude, first.longitude, first.latitude};
  for (const GeoPoint& p : points) {
    box.west = std::min(box.west, p.longitude);
    box.east = std::max(box.east, p.longitude);
    box.south = std::min(box.south, p.latitude);
    box.north = std::max(box.north, p.latitude);
  }
  return box;
}

}  // namespace talvik
