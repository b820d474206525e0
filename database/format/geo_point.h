// A point on the globe as the files hold it, and the four corners of a data
// base's header.
#ifndef TALVIK_DATABASE_GEO_POINT_H_
#define TALVIK_DATABASE_GEO_POINT_H_

#include <array>
#include <cmath>

namespace talvik {

struct GeoPoint {
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
};

// The corner records in file order: north-west, south-west, south-east,
// north-east.
using CornerTable = std::array<GeoPoint, 4>;

// Latitudes from -90 to 90 and longitudes from -180 to 180: the globe's
// range, which the files do not enforce (NaN lies outside it).
inline bool inLatitudeRange(double latitude) { return std::fabs(latitude) <= 90.0; }
inline bool inLongitudeRange(double longitude) { return std::fabs(longitude) <= 180.0; }

}  // namespace talvik

#endif  // TALVIK_DATABASE_GEO_POINT_H_
