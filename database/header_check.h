// The checks ahead of the segments: the files' lengths against the header's
// counts, the counts themselves, and the four corners; and after them, the
// header's last point record against the last segment's.
#ifndef TALVIK_DATABASE_HEADER_CHECK_H_
#define TALVIK_DATABASE_HEADER_CHECK_H_

#include <vector>

#include "database/check_state.h"
#include "database/finding.h"
#include "database/header_class.h"

namespace talvik {

// The checker's findings about a classified header, in its order: errors
// (lengths that are not whole records, counts that are not whole, are
// negative or beyond 2^24, a point header count other than 5, a last point
// record below 5, files too short for the counts, a provisional header in
// front of further records), then warnings (records behind the counts,
// stale; a data base without segments, which may be an empty grid or a run
// that stopped before its first segment). A program that refuses a data
// base names it by these findings.
std::vector<Finding> headerFindings(const HeaderClass& header, const DatabaseFiles& files);

// headerFindings of the reader's header: errors to the sink, warnings
// gathered in state.staleFindings. Sets state.facts.countOk, lastOk and
// headerLast.
void checkFiles(CheckState& state);

// Corners that are no rectangle: errors; corners out of range: warnings.
// Sets state.facts.box to the box around all four.
void checkCorners(CheckState& state);

// After the segments 1 to `checked` were checked in order (state.expectedNext
// the record after the last one's points): point records behind the last
// segment, up to the header's last point record, are an error.
void checkHeaderLast(CheckState& state, std::uint64_t checked);

}  // namespace talvik

#endif  // TALVIK_DATABASE_HEADER_CHECK_H_
