// The checks of one segment: its index entry against the segment before and
// the header, and its points against the ranges and the corners' box.
#ifndef TALVIK_DATABASE_ENTRY_CHECK_H_
#define TALVIK_DATABASE_ENTRY_CHECK_H_

#include "database/check/check_state.h"

namespace talvik {

// Point records that are not whole numbers from 1 to 2^24, an empty or reversed
// range, one outside 6 to the header's last point record or past the end
// of the coordinate file, an overlap with the segment before or a gap after
// it: errors. Sets state.expectedNext to where the next segment should
// start, or 0 when this entry's record numbers are unsound.
// REQUIRES: checkFiles(state) has run.
void checkEntry(CheckState& state, const SegmentEntry& entry);

// A segment of a single point, points out of range or outside the box:
// warnings. The points are read from `reader` a block at a time, so memory
// stays the same however many an entry names. Returns the status of the
// reads: not ok when the segment could not be read to its end.
// REQUIRES: checkCorners(state) has run; reader.readEntry gave `entry` with
// status ok, and nothing was read from `reader` since.
ReadStatus checkPoints(CheckState& state, const SegmentEntry& entry, SegmentReader& reader);

}  // namespace talvik

#endif  // TALVIK_DATABASE_ENTRY_CHECK_H_
