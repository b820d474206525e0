/*
 * Sorts a segment into one of the three line forms by its point count alone, and words the reason
 * for the form without a line.
 */
#include "database/segments/line_form.h"

#include "database/format/shortest_number.h"

namespace talvik {

LineForm lineFormOf(const SegmentEntry& entry) {
  switch (pointCount(entry)) {
    case 0:
      return LineForm::kNoGeometry;
    case 1:
      return LineForm::kPointTwice;
    default:
      return LineForm::kAsStored;
  }
}

std::string noLineReason(const DatabaseFiles& files, const SegmentEntry& entry) {
  // Segment k is stored in index record k + 1, behind the header record.
  return files.indexName + " record " + std::to_string(entry.segment + 1) + ": segment " +
         std::to_string(entry.segment) + " holds no point (point records " +
         shortestText(entry.firstPointRecord) + " to " + shortestText(entry.lastPointRecord) + ")";
}

}  // namespace talvik
