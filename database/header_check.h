// The checks ahead of the segments: the files' lengths against the header's
// counts, the counts themselves, and the four corners.
#ifndef TALVIK_DATABASE_HEADER_CHECK_H_
#define TALVIK_DATABASE_HEADER_CHECK_H_

#include "database/check_rules.h"

namespace talvik {

// Lengths that are not whole records, counts that are not whole or are
// negative, a point header count other than 5, files too short for the
// counts, a provisional header in front of further records: errors. Records
// behind the counts: stale, gathered in state.staleFindings. Sets
// state.facts.countOk, lastOk and headerLast.
void checkFiles(CheckState& state);

// Corners that are no rectangle: errors; corners out of range: warnings.
// Sets state.facts.box to the box around all four.
void checkCorners(CheckState& state);

}  // namespace talvik

#endif  // TALVIK_DATABASE_HEADER_CHECK_H_
