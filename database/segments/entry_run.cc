#include "database/segments/entry_run.h"

#include <algorithm>
#include <span>

namespace talvik {

ReadStatus EntryRun::read(SegmentReader& reader, std::uint64_t k, std::uint64_t last,
                          SegmentEntry& entry) {
  if (k < first_ || k - first_ >= count_) {
    count_ = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kRun, last + 1 - k));
    std::size_t decoded = 0;
    ReadStatus status = reader.readEntries(k, std::span(entries_).first(wanted), faults_, decoded);
    // A refused read is readEntry's to report, with the entry as far as it
    // was decoded.
    if (!status.ok()) return reader.readEntry(k, entry);
    first_ = k;
    count_ = decoded;
  }
  const std::size_t at = static_cast<std::size_t>(k - first_);
  if (faults_[at] != EntryFault::kNone) return reader.readEntry(k, entry);
  entry = entries_[at];
  reader.pointsOf(entry);
  return {};
}

}  // namespace talvik
