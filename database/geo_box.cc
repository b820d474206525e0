#include "database/geo_box.h"

#include <algorithm>

namespace talvik {

GeoBox boxOfCorners(const CornerTable& corners) {
  const GeoPoint& first = corners[0];
  GeoBox box{first.longitude, first.latitude, first.longitude, first.latitude};
  for (const GeoPoint& corner : corners) {
    box.west = std::min(box.west, corner.longitude);
    box.east = std::max(box.east, corner.longitude);
    box.south = std::min(box.south, corner.latitude);
    box.north = std::max(box.north, corner.latitude);
  }
  return box;
}

}  // namespace talvik
