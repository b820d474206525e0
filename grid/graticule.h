// The graticule generator: turns a checked GridSpec into the segments and
// points of a new segment data base, one segment at a time.
#ifndef TALVIK_GRID_GRATICULE_H_
#define TALVIK_GRID_GRATICULE_H_

#include <string_view>

#include "console/failure_code.h"
#include "database/segment_database.h"
#include "grid/grid_spec.h"

namespace talvik {

// Why a grid cannot be held by a data base. Decided before any file is
// touched, from the GridSpec alone.
enum class GridRefusal {
  kNone,
  kPointStepTooSmall,   // a parallel piece needs pointStep 0 (lonStep of 1 to 5 seconds)
  kTooManyRecords,      // the last coordinate record would pass 16,777,216
  kArithmeticRange,     // a loop limit, sum or step leaves the signed 32-bit range
};

// REQUIRES: north >= south, east >= west, latStep != 0, lonStep != 0.
GridRefusal checkGridSpec(const GridSpec& spec);

// Opens the data base `name` through `database`, writes the provisional
// headers, every meridian piece, every parallel piece and the final headers,
// and returns with the files open. Returns the first writer failure.
// REQUIRES: checkGridSpec(spec) == GridRefusal::kNone; the database is closed.
FailureCode generateGraticule(SegmentDatabase& database, std::string_view name,
                              const GridSpec& spec);

}  // namespace talvik

#endif  // TALVIK_GRID_GRATICULE_H_
