// Index entries read a run at a time: a reader that visits segments in
// index order (the GIS driver's feature stream, a column of a batch) takes
// each entry from a run of them decoded together ahead of it
// (SegmentReader::readEntries), so that decoding is a loop of its own over
// the index block and no longer a call within the loop over the features.
// What it gives is what SegmentReader::readEntry gives, status and all.
#ifndef TALVIK_DATABASE_ENTRY_RUN_H_
#define TALVIK_DATABASE_ENTRY_RUN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "database/format/entry_records.h"
#include "database/segments/segment_reader.h"

namespace talvik {

class EntryRun {
 public:
  // Entry k as reader.readEntry(k, entry) gives it, its points then ready
  // for readPoints (status ok); decoded with the entries after it up to
  // `last` when k is not in the run held. A wording is made only for an
  // entry that breaks a rule (through readEntry).
  // REQUIRES: 1 <= k <= last <= reader.segmentCount(); the same reader
  // for every call until clear().
  ReadStatus read(SegmentReader& reader, std::uint64_t k, std::uint64_t last,
                  SegmentEntry& entry);

  // Forgets the run: for another reader, or files read again.
  void clear() { count_ = 0; }

  // Entries decoded at once.
  static constexpr std::size_t kRun = 512;

 private:
  std::array<SegmentEntry, kRun> entries_;
  std::array<EntryFault, kRun> faults_;
  std::uint64_t first_ = 0;  // the segment of entries_[0]
  std::size_t count_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_ENTRY_RUN_H_
