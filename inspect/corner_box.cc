/*
 * Widens a box from the first corner over the others, so the order of the corners in the header
 * does not matter.
 */
#include "inspect/corner_box.h"

#include <algorithm>

namespace talvik {

CornerBox boxOfCorners(const DatabaseHeader& header) {
  // Starting from the zeros of a default CornerBox would be wrong: corners at -106 and -105 would
  // give an east edge of 0.
  const GeoPoint& first = header.corners[0];
  CornerBox box{first.longitude, first.latitude, first.longitude, first.latitude};
  for (const GeoPoint& corner : header.corners) {
    box.west = std::min(box.west, corner.longitude);
    box.east = std::max(box.east, corner.longitude);
    box.south = std::min(box.south, corner.latitude);
    box.north = std::max(box.north, corner.latitude);
  }
  return box;
}

}  // namespace talvik
