// What the parts of the data base check share: the record numbers they
// count with, and the state of one check as it goes through the files.
//
// The check is in three parts: the header and the file lengths
// (header_check.h), each segment's index entry and points (entry_check.h),
// and the walk through the segments, cut into chunks for a few threads
// (chunked_check.h). checkDatabase (segment_check.h) runs them in turn on
// one CheckState; a chunk's thread has a CheckState of its own.
#ifndef TALVIK_DATABASE_CHECK_STATE_H_
#define TALVIK_DATABASE_CHECK_STATE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/check/check_run.h"
#include "database/check/finding.h"
#include "database/format/geo_box.h"
#include "database/format/records.h"
#include "database/segments/segment_reader.h"

namespace talvik {

// A whole record number from 0 up as an integer; beyond any file's records
// it is held at 2^62, which keeps the arithmetic on record numbers defined.
inline std::uint64_t recordOf(double value) {
  constexpr double kBeyondAnyFile = 4611686018427387904.0;  // 2^62
  return value >= kBeyondAnyFile ? static_cast<std::uint64_t>(kBeyondAnyFile)
                                 : static_cast<std::uint64_t>(value);
}

// "record 9 ... belongs" or "records 9 to 12 ... belong".
std::string unusedRecords(std::uint64_t first, std::uint64_t last, const char* where);

// What the header check found sound, for the checks of the segments.
struct HeaderFacts {
  bool countOk = false;   // the segment count is whole and not negative
  bool lastOk = false;    // the last point record is whole and not below 5
  double headerLast = 0;  // that record, when lastOk
  GeoBox box{};  // the corners' box: where every point should lie
};

// One check's findings and what it carries from one segment to the next.
struct CheckState {
  // REQUIRES: reader, findingSink and tally outlive the state.
  CheckState(const SegmentReader& reader, const FindingSink& findingSink, CheckCounts& tally)
      : header(reader.header()), files(reader.files()), sink(findingSink), counts(tally) {}

  // An error, counted and handed to the sink at once.
  void error(const std::string& file, std::uint64_t first, std::uint64_t last, std::string text);
  void indexError(std::uint64_t record, std::string text);

  // A warning about a coordinate record. Records that follow each other are
  // held back as one run and handed to `warnings` whole (flushWarnings).
  void warn(WarningKind kind, std::uint64_t record);
  // REQUIRES: before `warnings` is read.
  void flushWarnings();
  // Latitudes outside -90 to 90 and longitudes outside -180 to 180.
  void rangeWarnings(const GeoPoint& point, std::uint64_t record);

  const DatabaseHeader& header;
  const DatabaseFiles& files;
  const FindingSink& sink;
  CheckCounts& counts;
  HeaderFacts facts;
  // Where the next segment should start; 0 when unknown (after an entry
  // whose record numbers are unsound).
  std::uint64_t expectedNext = kFirstPointRecord;
  std::vector<Finding> staleFindings;  // they come first among the warnings
  WarningRuns warnings;

 private:
  struct Pending {
    std::uint64_t first = 0;  // 0: none
    std::uint64_t last = 0;
  };
  std::array<Pending, kWarningKinds> pending_{};
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_CHECK_STATE_H_
