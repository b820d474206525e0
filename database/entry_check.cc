/*
 * Checks an index entry's range of point records against the header, the coordinate file and the
 * entry before it, then looks at the points themselves. checkEntry reports index errors to the
 * shared CheckState and leaves in expectedNext the record where the next segment should start, so
 * entries need to come in segment order. checkPoints reads the points through a SegmentReader and
 * records warnings; a read failure goes back as its status.
 */
#include "database/entry_check.h"

#include <span>
#include <string>
#include <utility>

#include "database/shortest_number.h"

namespace talvik {

void checkEntry(CheckState& state, const SegmentEntry& entry) {
  const HeaderFacts& facts = state.facts;
  const std::uint64_t record = entry.segment + 1;
  // 0 stands for unknown and switches off the gap and overlap checks below.
  const std::uint64_t expected = entry.segment == 1 ? kFirstPointRecord : state.expectedNext;
  state.expectedNext = 0;  // unknown until this entry proves sound
  bool sound = true;
  const std::pair<const char*, float> ends[] = {{"first", entry.firstPointRecord},
                                                {"last", entry.lastPointRecord}};
  for (const auto& [which, value] : ends) {
    // The texts only when there is something wrong: this runs for every segment.
    const auto name = [&, which = which, value = value] {
      return std::string(which) + " point record " + shortestText(value);
    };
    if (const char* problem = recordNumberProblem(value)) {
      state.indexError(record, name() + problem);
      sound = false;
    }
  }
  if (!sound) return;
  const std::uint64_t first = recordOf(entry.firstPointRecord);
  const std::uint64_t last = recordOf(entry.lastPointRecord);
  const auto points = [&] {
    return "point records " + shortestText(entry.firstPointRecord) + " to " +
           shortestText(entry.lastPointRecord);
  };
  // Both ends belong to the range, so 6 to 5 holds no points. It still gives the next entry a
  // start, 6, while a reversed range returns with expectedNext at 0.
  if (last + 1 == first) {
    state.indexError(record, points() + ": the range is empty");
  } else if (last + 1 < first) {
    state.indexError(record, points() + " are reversed");
    return;
  }
  const std::uint64_t coordinateRecords = state.files.coordinateRecords();
  if (first < kFirstPointRecord || (facts.lastOk && static_cast<double>(last) > facts.headerLast)) {
    state.indexError(record, points() + " lie outside 6 to " +
                                 (facts.lastOk ? shortestText(state.header.lastPointRecord)
                                               : std::to_string(coordinateRecords)));
  }
  if (last > coordinateRecords) {
    state.indexError(record, points() + " run past the end of " + state.files.coordinateName +
                                 " (" + std::to_string(coordinateRecords) + " records)");
  }
  // With 10 expected, a first record of 13 leaves 10 to 12 unused, and one of 8 overlaps a segment
  // ending at 9.
  if (expected != 0 && first > expected) {
    state.indexError(record, unusedRecords(expected, first - 1, "before this segment's points"));
  } else if (expected != 0 && first < expected && entry.segment > 1) {
    state.indexError(record, points() + " overlap segment " + std::to_string(entry.segment - 1) +
                                 ", which ends at record " + std::to_string(expected - 1));
  }
  // Set after a gap, an overlap or a bounds error too, so the next entry is measured from this
  // one's end.
  state.expectedNext = last + 1;
}

ReadStatus checkPoints(CheckState& state, const SegmentEntry& entry, SegmentReader& reader) {
  if (pointCount(entry) == 1) {
    state.warnings.add(WarningKind::kSinglePoint, state.files.indexName, entry.segment + 1);
  }
  std::uint64_t record = static_cast<std::uint64_t>(entry.firstPointRecord);
  std::span<const GeoPoint> block;
  ReadStatus status;
  // An empty block with an ok status is the end; a failed read stops the loop too, after the
  // warnings for earlier blocks.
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
