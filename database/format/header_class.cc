/*
 * Judges the three counts of an index header against the lengths of the two files and picks one
 * HeaderKind. classifyHeader first needs both files to hold their header records, then has countOf
 * judge the segment count and the last point record, and derives shortness and leftover records
 * from sound counts only. The kind is chosen last, from those findings.
 */
#include "database/format/header_class.h"

#include <algorithm>

namespace talvik {
namespace {

HeaderCount countOf(float stored, std::uint64_t least) {
  HeaderCount count;
  count.stored = stored;
  switch (recordNumberFault(stored)) {
    case NumberFault::kNotWhole:
      count.fault = CountFault::kNotWhole;
      return count;
    case NumberFault::kNegative:
      // A last point record of -83 (least 5) is kBelowHeader, a segment count of -3 (least 0) is
      // kNegative.
      count.fault = least > 0 ? CountFault::kBelowHeader : CountFault::kNegative;
      return count;
    case NumberFault::kBeyondExact:
      count.fault = CountFault::kBeyondExact;
      return count;
    case NumberFault::kNone:
      break;
  }
  count.value = recordNumberOf(stored);
  if (count.value < least) count.fault = CountFault::kBelowHeader;
  return count;
}

}  // namespace

std::uint64_t HeaderClass::readableSegments() const {
  // Without this, indexRecords - 1 would wrap to a huge count.
  if (indexRecords == 0) return 0;
  if (segments.fault == CountFault::kBeyondExact) return indexRecords - 1;
  if (!segments.sound()) return 0;
  // The index header takes one record: 7 records hold 6 entries, so a count of 12 is cut to 6.
  return std::min(segments.value, indexRecords - 1);
}

HeaderClass classifyHeader(const DatabaseHeader& header, const DatabaseFiles& files) {
  HeaderClass c;
  c.indexRecords = files.indexRecords();
  c.coordinateRecords = files.coordinateRecords();
  c.indexSpareBytes = files.indexBytes % kIndexRecordLength;
  c.coordinateSpareBytes = files.coordinateBytes % kCoordinateRecordLength;
  // The kind is still kNotDataBase here, and the counts keep their defaults.
  if (c.indexRecords < 1 || c.coordinateRecords < kHeaderRecords) return c;

  c.segments = countOf(header.segmentCount, 0);
  c.pointHeader.stored = header.pointHeaderCount;
  if (header.pointHeaderCount == static_cast<float>(kHeaderRecords)) {
    c.pointHeader.value = kHeaderRecords;
  } else {
    c.pointHeader.fault = CountFault::kNotFive;
  }
  c.lastPoint = countOf(header.lastPointRecord, kHeaderRecords);

  if (c.segments.sound()) {
    // Entries follow the header record: 12 segments fill records 1 to 13, so an index of 15
    // records has 14 to 15 left over.
    c.indexShort = c.segments.value + 1 > c.indexRecords;
    if (c.segments.value + 1 < c.indexRecords) c.indexStale = {c.segments.value + 2, c.indexRecords};
  }
  if (c.lastPoint.sound()) {
    c.coordinatesShort = c.lastPoint.value > c.coordinateRecords;
    if (c.lastPoint.value < c.coordinateRecords) {
      c.coordinateStale = {c.lastPoint.value + 1, c.coordinateRecords};
    }
  }
  const bool noSegments = c.segments.sound() && c.segments.value == 0 && c.lastPoint.sound() &&
                          c.lastPoint.value == kHeaderRecords;
  c.provisional = noSegments && (c.indexRecords > 1 || c.coordinateRecords > kHeaderRecords);

  c.pointsWithoutSegments = c.segments.sound() && c.segments.value == 0 && c.lastPoint.sound() &&
                            c.lastPoint.value > kHeaderRecords;

  // Bad counts come first because an unsound segment count keeps the value 0 and could otherwise
  // pass for kEmpty. kProvisional has to come before kEmpty too, as both have 0 segments.
  if (!c.segments.sound() || !c.pointHeader.sound() || !c.lastPoint.sound() ||
      c.pointsWithoutSegments) {
    c.kind = HeaderKind::kBadCounts;
  } else if (c.provisional) {
    c.kind = HeaderKind::kProvisional;
  } else if (c.indexShort || c.coordinatesShort) {
    c.kind = HeaderKind::kShortFiles;
  } else if (c.segments.value == 0) {
    c.kind = HeaderKind::kEmpty;
  } else {
    c.kind = HeaderKind::kComplete;
  }
  return c;
}

}  // namespace talvik
