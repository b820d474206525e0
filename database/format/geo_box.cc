/*
 * Finds the box around points, merges boxes and tells how four corners miss a rectangle.
 * boxOfPoints and mergeBox move an edge only outwards, while cornersOf lays a box out in the
 * corner order that cornerShape takes apart.
 */
#include "database/format/geo_box.h"

#include <algorithm>

namespace talvik {

GeoBox boxOfPoints(std::span<const GeoPoint> points) {
  const GeoPoint& first = points.front();
  GeoBox box{first.longitude, first.latitude, first.longitude, first.latitude};
  for (const GeoPoint& p : points) {
    // std::min and std::max keep the box's edge when the coordinate is NaN, so a NaN after the
    // first point changes nothing.
    box.west = std::min(box.west, p.longitude);
    box.east = std::max(box.east, p.longitude);
    box.south = std::min(box.south, p.latitude);
    box.north = std::max(box.north, p.latitude);
  }
  return box;
}

CornerTable cornersOf(const GeoBox& box) {
  return CornerTable{{{box.north, box.west}, {box.south, box.west}, {box.south, box.east},
                      {box.north, box.east}}};
}

void mergeBox(std::optional<GeoBox>& box, const GeoBox& more) {
  if (!box) {
    box = more;
    return;
  }
  box->west = std::min(box->west, more.west);
  box->east = std::max(box->east, more.east);
  box->south = std::min(box->south, more.south);
  box->north = std::max(box->north, more.north);
}

CornerShape cornerShape(const CornerTable& corners) {
  const auto& [nw, sw, se, ne] = corners;
  CornerShape shape;
  shape.northLatitudes = !(nw.latitude == ne.latitude);
  shape.southLatitudes = !(sw.latitude == se.latitude);
  shape.westLongitudes = !(nw.longitude == sw.longitude);
  shape.eastLongitudes = !(se.longitude == ne.longitude);
  // Once the pairs agree, the two western latitudes and the two southern longitudes speak for all
  // four corners. For skewed corners both reversal flags stay false.
  if (!shape.skewed()) {
    shape.northBelowSouth = nw.latitude < sw.latitude;
    shape.eastBelowWest = se.longitude < sw.longitude;
  }
  return shape;
}

}  // namespace talvik
