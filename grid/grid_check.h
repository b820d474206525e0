// The grids a segment data base can hold: the exact shape of a grid as the
// generator's loops walk it, and the refusal of grids outside the data model.
// Both are worked out from the GridSpec alone, in 64-bit integers, without
// generating anything or touching a file.
#ifndef TALVIK_GRID_GRID_CHECK_H_
#define TALVIK_GRID_GRID_CHECK_H_

#include <cstdint>

#include "database/format/records.h"
#include "grid/grid_spec.h"

namespace talvik {

// The most points a parallel piece can have: floor(lonStep / pointStep) + 1
// with pointStep = lonStep / 10 rounded ties to even, so lonStep is at most
// 10 pointStep + 5. pointStep 1 (lonStep 6 to 14) gives up to 15 points at
// lonStep 14, pointStep 2 to 5 up to 13, and from 6 on never more than 11.
inline constexpr int kMostPointsPerPiece = 15;

struct GridShape {
  // Every loop limit, sum and counter step the generator evaluates stays in
  // the signed 32-bit range (a counter's last step past its limit included).
  bool inRange = true;
  // A parallel piece would be generated with pointStep 0: its point loop
  // would never end.
  bool endlessPointLoop = false;
  // The counts below hold only when inRange and not endlessPointLoop.
  std::int64_t meridians = 0;          // passes of the meridian loop
  std::int64_t piecesPerMeridian = 0;  // 0 when there is no meridian
  std::int64_t parallels = 0;          // passes of the parallel loop
  std::int64_t piecesPerParallel = 0;  // 0 when there is no parallel
  std::int64_t pointsPerPiece = 0;     // 0 when no parallel piece exists
  // Final header counts; saturate at INT64_MAX instead of overflowing.
  std::int64_t segmentCount = 0;
  std::int64_t lastPointRecord = kHeaderRecords;
};

// REQUIRES: north >= south, east >= west, latStep != 0, lonStep != 0.
GridShape shapeOfGrid(const GridSpec& spec);

// Why a grid cannot be held by a data base. When several reasons apply the
// first in this order is given: a range fault makes the loops themselves
// meaningless, an endless point loop makes the counts infinite, and only a
// grid free of both has counts to compare with the record limit.
enum class GridRefusal {
  kNone,
  kArithmeticRange,    // a loop limit, sum or step leaves the signed 32-bit range
  kPointStepTooSmall,  // a parallel piece needs pointStep 0 (lonStep of 1 to 5 seconds)
  kTooManyRecords,     // the last coordinate record would pass 16,777,216
};

// kNone exactly for the grids the generator writes correctly: every record
// number exact (last coordinate record and segment count + 1 at most
// 16,777,216) and every loop ending in 32-bit arithmetic without wrapping.
// REQUIRES: north >= south, east >= west, latStep != 0, lonStep != 0.
GridRefusal checkGridSpec(const GridSpec& spec);

}  // namespace talvik

#endif  // TALVIK_GRID_GRID_CHECK_H_
