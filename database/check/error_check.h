// The checker's errors about the header and the index entries, for a program
// that streams the segments through once (talvik-db export and svg): the
// same errors, in the same words, as the whole check, without its warnings
// and without looking at the points. Whatever the check calls an error
// there, the export names too.
#ifndef TALVIK_DATABASE_ERROR_CHECK_H_
#define TALVIK_DATABASE_ERROR_CHECK_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "database/check/check_state.h"
#include "database/check/finding.h"
#include "database/segments/segment_reader.h"

namespace talvik {

class ErrorCheck {
 public:
  // Each error as it is found; leftOut when it is about a segment whose
  // points are not written (checkEntry's false).
  using ErrorSink = std::function<void(const Finding& error, bool leftOut)>;

  // REQUIRES: reader outlives the check.
  ErrorCheck(const SegmentReader& reader, ErrorSink sink);

  // The file lengths, the header's counts and the corners. First, once.
  void checkHeader();

  // Each segment as the reader gave it, in index order from segment 1.
  // The errors of a segment the reader could not read (status not ok) are
  // counted but not handed on: the reader's status names them. Returns
  // whether a readable segment's points may be written: not when its entry
  // names the header's own records (1 to 5), which are no points.
  bool checkEntry(const SegmentEntry& entry, const ReadStatus& status);

  // After segments 1 to `streamed`: records behind the last segment, up to
  // the header's last point record, are an error.
  void checkTrailingRecords(std::uint64_t streamed);

  std::uint64_t errors() const { return counts_.errors; }

 private:
  ErrorSink sink_;
  std::vector<Finding> pending_;  // the current entry's errors
  FindingSink collect_;
  CheckCounts counts_;
  CheckState state_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_ERROR_CHECK_H_
