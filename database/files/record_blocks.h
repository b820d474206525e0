// One file of fixed-length records, read through a block of many records:
// a record inside the block costs no system call, one outside it refills the
// block starting at that record. Memory is the one block, whatever the file.
//
// A refill reads the whole block when the record follows the block (the
// file read on in order) or nothing was read yet; a record elsewhere (a
// segment fetched out of order) gets a short block of a few kilobytes, so
// that a random look-up does not read a quarter of a megabyte. Reading on
// from there refills whole blocks again.
#ifndef TALVIK_DATABASE_RECORD_BLOCKS_H_
#define TALVIK_DATABASE_RECORD_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/files/readable_file.h"

namespace talvik {

struct RecordRead {
  const std::uint8_t* bytes = nullptr;  // the record; valid until the next read
  int error = 0;                        // errno when the read was refused
  bool ended = false;  // the file ended before the record: it shrank after it was opened
};

class RecordBlocks {
 public:
  // REQUIRES: recordLength > 0, blockBytes >= recordLength; `file` outlives
  // this object.
  RecordBlocks(ReadableFile& file, std::size_t recordLength, std::size_t blockBytes);

  // The most bytes a refill for a record out of order reads.
  static constexpr std::size_t kJumpBytes = 4096;

  // Whole records in the file, by its length when it was opened.
  std::uint64_t records() const { return records_; }

  // Record r (from 1).
  // REQUIRES: 1 <= r <= records().
  RecordRead read(std::uint64_t r);

  // After a read(r) that gave the record: the records from r on that the
  // block holds, following each other from its bytes on (1 at least).
  std::uint64_t heldFrom(std::uint64_t r) const { return first_ + held_ - r; }

 private:
  ReadableFile& file_;
  std::size_t recordLength_;
  std::size_t blockRecords_;
  std::size_t jumpRecords_;  // records of a short block
  std::uint64_t records_;
  std::vector<std::uint8_t> block_;  // allocated at the first read
  std::uint64_t first_ = 0;          // record number of the block's first record; 0: empty
  std::uint64_t held_ = 0;           // whole records in the block
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_RECORD_BLOCKS_H_
