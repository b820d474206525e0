/*
 * Errors reach the sink as they are found, while warnings wait in one open run per kind until a
 * gap in the record numbers or flushWarnings() closes it.
 */
#include "database/check/check_state.h"

#include <utility>

namespace talvik {

std::string unusedRecords(std::uint64_t first, std::uint64_t last, const char* where) {
  if (first == last) {
    return "record " + std::to_string(first) + " " + where + " belongs to no segment";
  }
  return "records " + std::to_string(first) + " to " + std::to_string(last) + " " + where +
         " belong to no segment";
}

void CheckState::error(const std::string& file, std::uint64_t first, std::uint64_t last,
                       std::string text) {
  ++counts.errors;
  sink({Severity::kError, file, first, last, std::move(text)});
}

void CheckState::indexError(std::uint64_t record, std::string text) {
  error(files.indexName, record, record, std::move(text));
}

void CheckState::warn(WarningKind kind, std::uint64_t record) {
  Pending& pending = pending_[static_cast<std::size_t>(kind)];
  // Records 7, 8 and 10 of one kind: 8 extends the run to 7-8, then 10 hands that over and opens
  // 10-10. A repeated 8 also opens a new run.
  if (pending.first != 0 && pending.last + 1 == record) {
    pending.last = record;
    return;
  }
  if (pending.first != 0) {
    warnings.addRun(kind, files.coordinateName, pending.first, pending.last);
  }
  pending = {record, record};
}

void CheckState::flushWarnings() {
  for (std::size_t kind = 0; kind < kWarningKinds; ++kind) {
    Pending& pending = pending_[kind];
    if (pending.first == 0) continue;
    warnings.addRun(static_cast<WarningKind>(kind), files.coordinateName, pending.first,
                    pending.last);
    // Emptied, so that a second flush does not add the same run again.
    pending = {};
  }
}

void CheckState::rangeWarnings(const GeoPoint& point, std::uint64_t record) {
  // Both are tested, so one point can join a run of each kind.
  if (!inLatitudeRange(point.latitude)) warn(WarningKind::kLatitudeRange, record);
  if (!inLongitudeRange(point.longitude)) warn(WarningKind::kLongitudeRange, record);
}

}  // namespace talvik
