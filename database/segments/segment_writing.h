// The order in which every writer of a segment data base (the graticule
// generator, the GDAL driver) stores it, so that a power cut or a failure
// anywhere leaves a data base that every reader takes for what it is.
//
// A new data base (talvik's run, a creation through GDAL):
//   1. the provisional header (0 segments, last record 5), on the medium
//      before any record is written over;
//   2. the segments, each as its points and then its index entry, the
//      points right behind the previous segment's, counted in single
//      precision;
//   3. the commit (commitSegments).
// A run that stops between 1 and 3 leaves the provisional header in front
// of whatever it stored.
//
// An append to a complete data base writes no provisional header:
//   1. the new segments go behind the last records the header counts, over
//      any stale tail;
//   2. the commit.
// Until the commit's header write, every reader finds the old data base,
// complete; the new records are a stale tail behind it.
//
// The commit: every record on the medium; then the title and corner records
// (the corners widened to the new points) written and on the medium; then
// the index header record with the new counts, written as one write of its
// 20 bytes at offset 0 and on the medium; then the directory when the files
// were created. The header write is what makes the segments part of the
// data base.
#ifndef TALVIK_DATABASE_SEGMENT_WRITING_H_
#define TALVIK_DATABASE_SEGMENT_WRITING_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "base/failure_code.h"
#include "database/format/records.h"
#include "database/segments/segment_writer.h"

namespace talvik {

// The counts of the index header.
struct SegmentCounts {
  float segmentCount = 0.0F;
  float lastPointRecord = static_cast<float>(kHeaderRecords);  // no point yet
};

// The index header's point header count: the records ahead of the points.
inline constexpr float kPointHeaderCount = static_cast<float>(kHeaderRecords);

// The provisional header with this title and these corners, then
// both files synchronised.
// REQUIRES: the data base is open.
FailureCode writeProvisionalHeader(SegmentWriter& database, std::string_view title,
                                   const CornerTable& corners);

// The commit, the one way segments become part of a data base, for every
// writer (talvik's run, the write session): both files synchronised; the
// title and corner records, the coordinate file synchronised; the index
// header record with these counts, the index file synchronised; then the
// directory (SegmentWriter::syncDirectory). Stops at the first failure, and
// only commits: going back to an earlier commit is the write session's.
// REQUIRES: the data base is open.
FailureCode commitSegments(SegmentWriter& database, const SegmentCounts& counts,
                             std::string_view title, const CornerTable& corners);

// The segments, one after the other behind the counts it starts from.
class SegmentAppender {
 public:
  explicit SegmentAppender(SegmentWriter& database, SegmentCounts start = {})
      : database_(database), counts_(start) {}

  // Whether a segment of `pointCount` points keeps the last coordinate
  // record at or below kMaxRecordNumber.
  bool fits(std::size_t pointCount) const;

  // Stores the points (records counting up from the last one + 1), then the
  // segment's index entry, and counts the segment. On a failure the counts
  // stay as they were; points stored before it lie behind them.
  FailureCode write(std::span<const GeoPoint> points, float segmentCode, float auxValue1,
                    float auxValue2) {
    const float first = counts_.lastPointRecord + 1.0F;
    float record = first;
    for (const GeoPoint& point : points) {
      if (FailureCode f = database_.writePoint(record, point.latitude, point.longitude);
          f.failed()) {
        return f;
      }
      record = record + 1.0F;
    }
    const float segment = counts_.segmentCount + 1.0F;
    const float last = static_cast<float>(points.size()) + counts_.lastPointRecord;
    if (FailureCode f =
            database_.writeIndexEntry(segment, first, last, segmentCode, auxValue1, auxValue2);
        f.failed()) {
      return f;
    }
    counts_ = {segment, last};
    return kNoFailure;
  }

  const SegmentCounts& counts() const { return counts_; }
  // Goes back to `counts` (a rolled-back transaction): the next segment
  // follows them, over what was written behind them.
  void restart(const SegmentCounts& counts) { counts_ = counts; }

 private:
  SegmentWriter& database_;
  SegmentCounts counts_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_WRITING_H_
