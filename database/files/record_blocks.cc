/*
 * Serves records by number out of one buffer, going to the file only when the wanted record is not
 * in it. The constructor fixes both refill sizes in whole records; read picks one, trims it to the
 * records left and returns a pointer into the buffer.
 */
#include "database/files/record_blocks.h"

#include <algorithm>
#include <span>

namespace talvik {

RecordBlocks::RecordBlocks(ReadableFile& file, std::size_t recordLength, std::size_t blockBytes)
    : file_(file),
      recordLength_(recordLength),
      blockRecords_(blockBytes / recordLength),
      jumpRecords_(std::clamp<std::size_t>(kJumpBytes / recordLength, 1, blockRecords_)),
      records_(file.size() / recordLength) {}

RecordRead RecordBlocks::read(std::uint64_t r) {
  if (first_ == 0 || r < first_ || r >= first_ + held_) {
    if (block_.empty()) block_.resize(blockRecords_ * recordLength_);
    const bool inOrder = first_ == 0 || r == first_ + held_;
    const std::uint64_t wanted =
        std::min<std::uint64_t>(inOrder ? blockRecords_ : jumpRecords_, records_ - r + 1);
    const std::size_t bytes = static_cast<std::size_t>(wanted) * recordLength_;
    const ReadResult got = file_.readAt((r - 1) * recordLength_, std::span(block_.data(), bytes));
    // Emptied before the result is checked, as the buffer may already be overwritten; after a
    // failure the next read asks for a whole block.
    first_ = 0;
    held_ = 0;
    if (got.error != 0) return {nullptr, got.error, false};
    if (got.read < recordLength_) return {nullptr, 0, true};
    first_ = r;
    held_ = got.read / recordLength_;
  }
  return {block_.data() + (r - first_) * recordLength_, 0, false};
}

}  // namespace talvik
