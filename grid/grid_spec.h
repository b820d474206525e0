// The checked answers of the dialogue, handed to the graticule generator.
#ifndef TALVIK_GRID_GRID_SPEC_H_
#define TALVIK_GRID_GRID_SPEC_H_

#include <cstdint>
#include <string>

namespace talvik {

// A signed count of arc-seconds; latitude positive north, longitude east.
using ArcSeconds = std::int32_t;

struct GridSpec {
  std::string title;  // exactly 16 characters, blank-padded
  float segmentCode = 0.0F;
  ArcSeconds south = 0;
  ArcSeconds north = 0;
  ArcSeconds latStep = 0;
  ArcSeconds west = 0;
  ArcSeconds east = 0;
  ArcSeconds lonStep = 0;
};

}  // namespace talvik

#endif  // TALVIK_GRID_GRID_SPEC_H_
