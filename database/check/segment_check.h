// The data base checker: names every inconsistency of a segment data base
// with its file and record, errors first, then warnings.
//
// Errors: a file length that is not whole records, a file too short for the
// header's counts, a point header count other than 5, counts that are not
// whole, are negative or lie beyond 2^24 (classifyHeader, header_class.h),
// a provisional header (0 segments, last record 5) in front of further
// records, corners that are no rectangle, and index entries whose point
// records are not whole numbers from 1 up to 2^24, run past the coordinate
// file, are empty or reversed, lie outside 6 to the header's last point
// record (the header's own records 1 to 5 among them), overlap the segment
// before or leave a gap after it, and point records behind the last
// segment up to the header's last point record.
// Warnings: records behind the header's counts (stale, left by an older and
// longer data base), latitudes outside -90 to 90 and longitudes outside
// -180 to 180 (the dialogue accepts them), points outside the corners' box,
// segments of a single point, and a data base without segments (an empty
// grid, or a run that stopped before its first segment: the files cannot
// tell them apart).
//
// A program that streams the segments once and must fail on what the check
// calls an error (talvik-db export and svg) has those errors from
// ErrorCheck (error_check.h), in the same words.
//
// The check streams: memory does not grow with the data base. Errors are
// handed to the sink as they are found; warnings are gathered (WarningRuns)
// and handed over at the end.
//
// On files that several threads may read at once, the segments are cut into
// chunks checked by a few threads side by side; the findings are put
// together in segment order and are the same, line for line, as those of one
// thread going through the segments one after the other.
#ifndef TALVIK_DATABASE_SEGMENT_CHECK_H_
#define TALVIK_DATABASE_SEGMENT_CHECK_H_

#include "database/check/check_run.h"
#include "database/check/finding.h"
#include "database/segments/segment_reader.h"

namespace talvik {

// Checks the data base from its first segment on (the reader is rewound).
// A read the system refuses stops the check: the returned status says
// which (kSystem); otherwise it is ok, whatever was found.
// REQUIRES: split.segmentsPerChunk > 0.
ReadStatus checkDatabase(SegmentReader& reader, const FindingSink& sink, CheckCounts& counts,
                         const CheckProgress& progress = {}, const CheckSplit& split = {});

// The finding for a data base the reader refused to open as corrupt (a
// file shorter than its header records).
// REQUIRES: status.kind == ReadStatus::Kind::kCorrupt.
Finding findingOfOpenFailure(const ReadStatus& status);

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_CHECK_H_
