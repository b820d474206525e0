// A latitude/longitude box: the corners' box of a data base, where every
// point should lie, and the edges the GIS formats want.
#ifndef TALVIK_DATABASE_GEO_BOX_H_
#define TALVIK_DATABASE_GEO_BOX_H_

#include <optional>
#include <span>

#include "database/format/geo_point.h"

namespace talvik {

struct GeoBox {
  double west = 0, south = 0, east = 0, north = 0;  // degrees

  // Whether `p` lies inside or on an edge.
  bool holds(const GeoPoint& p) const {
    return p.latitude >= south && p.latitude <= north && p.longitude >= west &&
           p.longitude <= east;
  }
};

// The box the points span: least and greatest latitude and longitude.
// REQUIRES: `points` is not empty.
GeoBox boxOfPoints(std::span<const GeoPoint> points);

// The box the four corners span.
inline GeoBox boxOfCorners(const CornerTable& corners) { return boxOfPoints(corners); }

// A box's corners in file order: north-west, south-west, south-east,
// north-east.
CornerTable cornersOf(const GeoBox& box);
// The same of a box that may be none: all zero then (an empty data base).
inline CornerTable cornersOf(const std::optional<GeoBox>& box) {
  return box ? cornersOf(*box) : CornerTable{};
}

// Widens `box` to hold `more` too; `more` itself where there was no box.
void mergeBox(std::optional<GeoBox>& box, const GeoBox& more);

// How four corners (north-west, south-west, south-east, north-east) stand
// against a rectangle: the pairs that should share a latitude or a longitude
// and do not (NaN shares nothing), and, where every pair does, whether the
// northern corners lie south of the southern ones or the eastern west of
// the western ones.
struct CornerShape {
  bool northLatitudes = false;  // north-west and north-east differ in latitude
  bool southLatitudes = false;  // south-west and south-east
  bool westLongitudes = false;  // north-west and south-west differ in longitude
  bool eastLongitudes = false;  // south-east and north-east
  bool northBelowSouth = false;
  bool eastBelowWest = false;

  bool skewed() const {
    return northLatitudes || southLatitudes || westLongitudes || eastLongitudes;
  }
  bool rectangle() const { return !skewed() && !northBelowSouth && !eastBelowWest; }
};
CornerShape cornerShape(const CornerTable& corners);

}  // namespace talvik

#endif  // TALVIK_DATABASE_GEO_BOX_H_
