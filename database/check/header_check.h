// The checks ahead of the segments: the files' lengths against the header's
// counts, the counts themselves, and the four corners; and after them, the
// header's last point record against the last segment's.
#ifndef TALVIK_DATABASE_HEADER_CHECK_H_
#define TALVIK_DATABASE_HEADER_CHECK_H_

#include <vector>

#include "database/check/check_state.h"
#include "database/check/finding.h"
#include "database/format/header_class.h"

namespace talvik {

// The checker's findings about a classified header, in its order: errors
// (lengths that are not whole records, counts that are not whole, are
// negative or beyond 2^24, a point header count other than 5, a last point
// record below 5, point records without segments, files too short for the
// counts, a provisional header in front of further records), then warnings
// (records behind the counts, stale; a data base without segments, which may
// be an empty grid or a run that stopped before its first segment). A
// program that refuses a data base names it by these findings; the GDAL
// driver's open tells them as they are.
std::vector<Finding> headerFindings(const HeaderClass& header, const DatabaseFiles& files);

// Pieces of those findings' words, for a program that shows the header's
// state in a form of its own (talvik-db info).
// "provisional header (0 segments, last point record 5) in front of further
// records", and why a data base is left so.
extern const char* const kProvisionalHeaderText;
extern const char* const kProvisionalHeaderReason;
// Why a data base without segments may be so.
extern const char* const kNoSegmentsReason;
// "7 records are too few for the header's 12 segments".
// REQUIRES: header.indexShort.
std::string indexShortText(const HeaderClass& header);
// "50 records are too few for the header's last point record 83".
// REQUIRES: header.coordinatesShort.
std::string coordinatesShortText(const HeaderClass& header);

// headerFindings of the reader's header: errors to the sink, warnings
// gathered in state.staleFindings. Sets state.facts.countOk, lastOk and
// headerLast.
void checkFiles(CheckState& state);

// Corners that are no rectangle: errors; corners out of range: warnings.
// Sets state.facts.box to the box around all four.
void checkCorners(CheckState& state);

// After the segments 1 to `checked` were checked in order (state.expectedNext
// the record after the last one's points): point records behind the last
// segment, up to the header's last point record, are an error (of a header
// without segments, headerFindings tells).
void checkHeaderLast(CheckState& state, std::uint64_t checked);

}  // namespace talvik

#endif  // TALVIK_DATABASE_HEADER_CHECK_H_
