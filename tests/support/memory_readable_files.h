// Test double of the read-only file layer: files are byte vectors addressed
// by their exact path, any open can be refused with a chosen errno, reads
// can be refused from a byte offset on, a file can shrink after it was
// opened, and every readAt call is counted with the length it asked for.
// Several threads may read at once (nothing may change the files meanwhile).
#ifndef TALVIK_TESTS_SUPPORT_MEMORY_READABLE_FILES_H_
#define TALVIK_TESTS_SUPPORT_MEMORY_READABLE_FILES_H_

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "database/files/readable_file.h"

namespace talvik::test_support {

class MemoryReadableFiles : public ReadableFiles {
 public:
  struct Stored {
    std::vector<std::uint8_t> bytes;
    int openRefusal = 0;
    std::uint64_t claimedBytes = 0;  // a length beyond the bytes (lengthen)
    bool zerosBeyond = false;        // whether that length reads as zero bytes
    std::uint64_t refuseReadsFrom = UINT64_MAX;  // a read reaching this offset fails
    int readRefusal = EIO;
    std::atomic<std::size_t> reads = 0;
    std::mutex readLengthsMutex;
    std::vector<std::size_t> readLengths;  // the bytes each readAt asked for
  };

  void add(const std::string& path, std::vector<std::uint8_t> bytes) {
    files_[path] = std::make_shared<Stored>();
    files_[path]->bytes = std::move(bytes);
  }
  // REQUIRES: the path was added (except for refuseOpen, which adds it).
  void refuseOpen(const std::string& path, int error) {
    if (files_.count(path) == 0) add(path, {});
    files_[path]->openRefusal = error;
  }
  void refuseReadsFrom(const std::string& path, std::uint64_t offset, int error = EIO) {
    files_.at(path)->refuseReadsFrom = offset;
    files_.at(path)->readRefusal = error;
  }
  // Cuts the stored bytes; a file opened before keeps the size() it had.
  void shrink(const std::string& path, std::size_t bytes) {
    auto& stored = files_.at(path)->bytes;
    stored.resize(std::min(stored.size(), bytes));
  }
  // Gives the file a length of `bytes` behind which its stored bytes lie:
  // read as zero bytes (a sparse file) when `zeros`, else only claimed (an
  // archive whose directory names a length that its data do not hold), so
  // that reads end where the stored bytes do. A file opened before keeps the
  // size() it had.
  void lengthen(const std::string& path, std::uint64_t bytes, bool zeros) {
    files_.at(path)->claimedBytes = bytes;
    files_.at(path)->zerosBeyond = zeros;
  }
  std::size_t reads(const std::string& path) const { return files_.at(path)->reads; }
  const std::vector<std::size_t>& readLengths(const std::string& path) const {
    return files_.at(path)->readLengths;
  }
  std::vector<std::string> opened() const { return opened_; }

  OpenedReadable openForReading(const std::string& path) override {
    opened_.push_back(path);
    const auto found = files_.find(path);
    if (found == files_.end()) return {nullptr, ENOENT};
    if (found->second->openRefusal != 0) return {nullptr, found->second->openRefusal};
    return {std::make_unique<File>(found->second), 0};
  }

 private:
  class File : public ReadableFile {
   public:
    explicit File(std::shared_ptr<Stored> stored)
        : stored_(std::move(stored)),
          size_(std::max<std::uint64_t>(stored_->bytes.size(), stored_->claimedBytes)) {}
    std::uint64_t size() const override { return size_; }
    bool readsConcurrently() const override { return true; }
    ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
      ++stored_->reads;
      {
        const std::lock_guard<std::mutex> lock(stored_->readLengthsMutex);
        stored_->readLengths.push_back(into.size());
      }
      if (offset + into.size() > stored_->refuseReadsFrom) return {0, stored_->readRefusal};
      const auto& bytes = stored_->bytes;
      if (offset >= bytes.size()) {
        if (!stored_->zerosBeyond || offset >= size_) return {0, 0};
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
        std::fill_n(into.begin(), n, std::uint8_t{0});
        return {n, 0};
      }
      const std::size_t n = std::min<std::size_t>(into.size(), bytes.size() - offset);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
      return {n, 0};
    }

   private:
    std::shared_ptr<Stored> stored_;
    std::uint64_t size_;
  };

  std::map<std::string, std::shared_ptr<Stored>> files_;
  std::vector<std::string> opened_;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_MEMORY_READABLE_FILES_H_
