/*
 * Puts SegmentWriter's single writes and syncs into two fixed sequences that stop at the first
 * failure, and holds the appender's capacity check.
 */
#include "database/segments/segment_writing.h"

#include <cstdint>

#include "database/format/records.h"

namespace talvik {

FailureCode writeProvisionalHeader(SegmentWriter& database, std::string_view title,
                                   const CornerTable& corners) {
  const SegmentCounts none;
  if (FailureCode f = database.writeHeaders(none.segmentCount, kPointHeaderCount,
                                            none.lastPointRecord, title, corners);
      f.failed()) {
    return f;
  }
  return database.syncFiles();
}

FailureCode commitSegments(SegmentWriter& database, const SegmentCounts& counts,
                             std::string_view title, const CornerTable& corners) {
  // The new records must be on the medium before the header counts them, or a power cut could
  // leave it counting records that were lost.
  if (FailureCode f = database.syncFiles(); f.failed()) return f;
  if (FailureCode f = database.writeTitleAndCorners(title, corners); f.failed()) return f;
  if (FailureCode f = database.syncCoordinateFile(); f.failed()) return f;
  // The commit: one write of the index header record.
  if (FailureCode f = database.writeIndexHeader(counts.segmentCount, kPointHeaderCount,
                                                counts.lastPointRecord);
      f.failed()) {
    return f;
  }
  if (FailureCode f = database.syncIndexFile(); f.failed()) return f;
  return database.syncDirectory();
}

bool SegmentAppender::fits(std::size_t pointCount) const {
  const auto last = static_cast<std::uint64_t>(counts_.lastPointRecord);
  // Bounding pointCount first keeps the 64-bit sum from wrapping. With 5 as the last record, 3
  // points end at record 8.
  return pointCount <= kMaxRecordNumber && last + pointCount <= kMaxRecordNumber;
}

}  // namespace talvik
