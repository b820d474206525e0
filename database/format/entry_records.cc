/*
 * Puts the faults that entryRecords finds into words. entryFaultText picks the sentence by the
 * fault, taking the reason for a bad number from recordNumberProblem and the range from
 * pointRecordsText.
 */
#include "database/format/entry_records.h"

#include "database/format/count_text.h"
#include "database/format/shortest_number.h"

namespace talvik {

const char* recordNumberProblem(float value) {
  switch (recordNumberFault(value)) {
    case NumberFault::kNotWhole:
      return " is not a whole number";
    case NumberFault::kNegative:
      return " is below 1";
    case NumberFault::kBeyondExact:
      return kBeyondExactReason;
    case NumberFault::kNone:
      break;
  }
  // Records count from 1, so a value below that is turned down even where recordNumberFault finds
  // nothing.
  return value < 1 ? " is below 1" : nullptr;
}

std::string pointRecordsText(const SegmentEntry& entry) {
  return "point records " + shortestText(entry.firstPointRecord) + " to " +
         shortestText(entry.lastPointRecord);
}

std::string entryFaultText(EntryFault fault, const SegmentEntry& entry,
                           std::string_view coordinateName, std::uint64_t coordinateRecords) {
  switch (fault) {
    // The fault must be the one found for this same entry: for a good number recordNumberProblem
    // gives null, which must not be appended to a string.
    case EntryFault::kFirstNumber:
      return "first point record " + shortestText(entry.firstPointRecord) +
             recordNumberProblem(entry.firstPointRecord);
    case EntryFault::kLastNumber:
      return "last point record " + shortestText(entry.lastPointRecord) +
             recordNumberProblem(entry.lastPointRecord);
    case EntryFault::kReversed:
      return pointRecordsText(entry) + " are reversed";
    case EntryFault::kPastEnd:
      return pointRecordsText(entry) + " run past the end of " + std::string(coordinateName) +
             " (" + countText(coordinateRecords, "record") + ")";
    case EntryFault::kNone:
      break;
  }
  return {};
}

}  // namespace talvik
