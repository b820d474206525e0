/*
 * Judges one segment at a time: checkEntry its index entry, checkPoints the points that entry
 * names. Entries go in index order, because state.expectedNext carries the end of one segment to
 * the next call. Entry faults become errors, point faults only warnings.
 */
#include "database/check/entry_check.h"

#include <span>
#include <string>

#include "database/format/shortest_number.h"

namespace talvik {

void checkEntry(CheckState& state, const SegmentEntry& entry) {
  const HeaderFacts& facts = state.facts;
  const std::uint64_t record = entry.segment + 1;
  const std::uint64_t expected = entry.segment == 1 ? kFirstPointRecord : state.expectedNext;
  state.expectedNext = 0;  // unknown until this entry proves sound
  const std::uint64_t coordinateRecords = state.files.coordinateRecords();
  const EntryRecords records = entryRecords(entry, coordinateRecords);
  const auto error = [&](EntryFault fault) {
    state.indexError(record,
                     entryFaultText(fault, entry, state.files.coordinateName, coordinateRecords));
  };
  if (!records.firstNumber) error(EntryFault::kFirstNumber);
  if (!records.lastNumber) error(EntryFault::kLastNumber);
  // Leaving here or at a reversed range keeps expectedNext at 0, so the next segment is spared a
  // gap or overlap error measured from a bad number.
  if (!records.numbers()) return;
  const std::uint64_t first = recordOf(entry.firstPointRecord);
  const std::uint64_t last = recordOf(entry.lastPointRecord);
  // Records 10 to 9 are an empty range: an error, but the checks below still run and expectedNext
  // becomes 10 again.
  if (last + 1 == first) {
    state.indexError(record, pointRecordsText(entry) + ": the range is empty");
  } else if (records.reversed) {
    error(EntryFault::kReversed);
    return;
  }
  if (first < kFirstPointRecord || (facts.lastOk && static_cast<double>(last) > facts.headerLast)) {
    state.indexError(record, pointRecordsText(entry) + " lie outside 6 to " +
                                 (facts.lastOk ? shortestText(state.header.lastPointRecord)
                                               : std::to_string(coordinateRecords)));
  }
  if (records.pastEnd) error(EntryFault::kPastEnd);
  // With 18 expected, a first record of 21 leaves 18 to 20 unused, while 15 is an overlap. Segment
  // 1 has none before it, and a start below 6 was reported above.
  if (expected != 0 && first > expected) {
    state.indexError(record, unusedRecords(expected, first - 1, "before this segment's points"));
  } else if (expected != 0 && first < expected && entry.segment > 1) {
    state.indexError(record, pointRecordsText(entry) + " overlap segment " +
                                 std::to_string(entry.segment - 1) + ", which ends at record " +
                                 std::to_string(expected - 1));
  }
  state.expectedNext = last + 1;
}

ReadStatus checkPoints(CheckState& state, const SegmentEntry& entry, SegmentReader& reader) {
  if (pointCount(entry) == 1) {
    state.warnings.add(WarningKind::kSinglePoint, state.files.indexName, entry.segment + 1);
  }
  std::uint64_t record = static_cast<std::uint64_t>(entry.firstPointRecord);
  std::span<const GeoPoint> block;
  ReadStatus status;
  // An empty block with an ok status ends the segment; a failed read ends it early.
  while ((status = reader.readPoints(block)).ok() && !block.empty()) {
    for (const GeoPoint& point : block) {
      state.rangeWarnings(point, record);
      if (!state.facts.box.holds(point)) state.warn(WarningKind::kOutsideBox, record);
      ++record;
    }
  }
  return status;
}

}  // namespace talvik
