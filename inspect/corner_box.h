// The box the four corners of a data base span, as the edges the GIS
// formats want: least and greatest latitude and longitude of the corners.
#ifndef TALVIK_INSPECT_CORNER_BOX_H_
#define TALVIK_INSPECT_CORNER_BOX_H_

#include "database/segment_reader.h"

namespace talvik {

struct CornerBox {
  double west = 0, south = 0, east = 0, north = 0;  // degrees
};

CornerBox boxOfCorners(const DatabaseHeader& header);

}  // namespace talvik

#endif  // TALVIK_INSPECT_CORNER_BOX_H_
