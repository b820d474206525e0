// An index entry and the coordinate records it names: the rules that make
// its point record numbers name records of the coordinate file, decided
// here once for the reader (which reads only such entries) and the checker
// (which reports every rule an entry breaks), with their words.
#ifndef TALVIK_DATABASE_ENTRY_RECORDS_H_
#define TALVIK_DATABASE_ENTRY_RECORDS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "database/format/records.h"

namespace talvik {

// Index record segment + 1, decoded as stored.
struct SegmentEntry {
  std::uint64_t segment = 0;  // from 1
  float firstPointRecord = 0;
  float lastPointRecord = 0;
  float segmentCode = 0;
  float auxValue1 = 0;
  float auxValue2 = 0;
};

// What keeps a point record number of an entry from naming a record (see
// recordNumberFault): " is not a whole number", " is below 1" or " is beyond
// 16777216, ..."; null for a record number. Whether the record exists is the
// file's matter.
const char* recordNumberProblem(float value);

// A rule an entry's point record numbers break, in the order they are
// looked at.
enum class EntryFault : std::uint8_t {
  kNone,
  kFirstNumber,  // the first point record is no record number (recordNumberProblem)
  kLastNumber,   // the last point record is no record number
  kReversed,     // the last comes more than one record before the first
  kPastEnd,      // a record beyond the coordinate file's last one
};

// The rules an entry breaks against a coordinate file of `coordinateRecords`
// whole records. kReversed and kPastEnd are looked at only when both are
// record numbers. An empty range (first = last + 1) breaks none of them.
struct EntryRecords {
  bool firstNumber = true;  // the first point record is a record number
  bool lastNumber = true;
  bool reversed = false;
  bool pastEnd = false;

  bool numbers() const { return firstNumber && lastNumber; }
  // The first rule broken, kNone when the entry's points can be read.
  EntryFault fault() const {
    if (!firstNumber) return EntryFault::kFirstNumber;
    if (!lastNumber) return EntryFault::kLastNumber;
    if (reversed) return EntryFault::kReversed;
    if (pastEnd) return EntryFault::kPastEnd;
    return EntryFault::kNone;
  }
};

inline EntryRecords entryRecords(const SegmentEntry& entry, std::uint64_t coordinateRecords) {
  EntryRecords found;
  // As recordNumberProblem, inline: this runs for every entry read. A
  // value from 1 to 2^24 is whole exactly when cutting off its fraction
  // leaves it as it is; any other value (NaN too) takes the long way.
  const auto isRecord = [](float value) {
    if (value >= 1 && value <= static_cast<float>(kMaxRecordNumber)) {
      return static_cast<float>(static_cast<std::uint32_t>(value)) == value;
    }
    return recordNumberFault(value) == NumberFault::kNone && value >= 1;
  };
  found.firstNumber = isRecord(entry.firstPointRecord);
  found.lastNumber = isRecord(entry.lastPointRecord);
  if (!found.numbers()) return found;
  const auto first = static_cast<std::uint64_t>(entry.firstPointRecord);
  const auto last = static_cast<std::uint64_t>(entry.lastPointRecord);
  found.reversed = last + 1 < first;
  found.pastEnd = first > coordinateRecords || last > coordinateRecords;
  return found;
}

// What is wrong, in lower case: "first point record 7.5 is not a whole
// number", "point records 8 to 6 are reversed", "point records 73 to 84 run
// past the end of GRID1.LSF (83 records)".
// REQUIRES: fault != EntryFault::kNone.
std::string entryFaultText(EntryFault fault, const SegmentEntry& entry,
                           std::string_view coordinateName, std::uint64_t coordinateRecords);

// "point records 73 to 84", the numbers as stored.
std::string pointRecordsText(const SegmentEntry& entry);

// The number of points of an entry whose record numbers name records
// (entryRecords gave no fault): 0 for an empty range (first = last + 1).
inline std::uint64_t pointCount(const SegmentEntry& entry) {
  return static_cast<std::uint64_t>(entry.lastPointRecord) + 1 -
         static_cast<std::uint64_t>(entry.firstPointRecord);
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_ENTRY_RECORDS_H_
