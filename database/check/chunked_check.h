// The walk through the segments: each one's entry and points checked
// (entry_check.h), on files that several threads may read at once cut into
// chunks checked by a few threads side by side and put together in segment
// order, so that the findings are the same, line for line, as those of one
// thread going through the segments one after the other.
#ifndef TALVIK_DATABASE_CHUNKED_CHECK_H_
#define TALVIK_DATABASE_CHUNKED_CHECK_H_

#include "database/check/check_run.h"
#include "database/check/check_state.h"
#include "database/segments/segment_reader.h"

namespace talvik {

// Checks every segment from the first on (the reader is rewound), then
// that the header's last point record is the last segment's. A read the
// system refuses stops the walk: the returned status says which (kSystem).
// REQUIRES: checkFiles(state) and checkCorners(state) have run, on `reader`;
// split.segmentsPerChunk > 0.
ReadStatus checkSegments(CheckState& state, SegmentReader& reader, const CheckProgress& progress,
                         const CheckSplit& split);

}  // namespace talvik

#endif  // TALVIK_DATABASE_CHUNKED_CHECK_H_
