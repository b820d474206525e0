// The graticule generator: turns a checked GridSpec into the segments and
// points of a new segment data base, one segment at a time.
#ifndef TALVIK_GRID_GRATICULE_H_
#define TALVIK_GRID_GRATICULE_H_

#include <string_view>

#include "base/failure_code.h"
#include "database/segments/segment_writer.h"
#include "grid/grid_check.h"  // GridRefusal, checkGridSpec
#include "grid/grid_spec.h"

namespace talvik {

// The corners of the box as entered: north-west, south-west, south-east,
// north-east, each in degrees (arc-seconds / 3600.0).
CornerTable cornersOfBox(const GridSpec& spec);

// Opens the data base `name` through `database`, writes the provisional
// headers (0, 5, 5), every meridian piece (west to east, each meridian south
// to north), every parallel piece (south to north, each parallel west to
// east), each as its points and then its index entry, and the final headers;
// returns with the files open. The writes are ordered for a power cut: the
// provisional headers are synchronised before the first segment, every
// segment before the final headers, and those before the return, with the
// directory too when the run created the files. Returns the first writer
// failure (a refused synchronisation included) at once: the run stops
// there, and the provisional header and every record stored before it
// stay. Memory use does not depend on the size of the grid.
// REQUIRES: checkGridSpec(spec) == GridRefusal::kNone; the database is closed.
FailureCode generateGraticule(SegmentWriter& database, std::string_view name,
                              const GridSpec& spec);

}  // namespace talvik

#endif  // TALVIK_GRID_GRATICULE_H_
