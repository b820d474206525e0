// A latitude/longitude box: the corners' box of a data base, where every
// point should lie, and the edges the GIS formats want.
#ifndef TALVIK_DATABASE_GEO_BOX_H_
#define TALVIK_DATABASE_GEO_BOX_H_

#include <span>

#include "database/geo_point.h"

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

}  // namespace talvik

#endif  // TALVIK_DATABASE_GEO_BOX_H_
