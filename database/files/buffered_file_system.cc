#include "database/files/buffered_file_system.h"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvik {
namespace {

class BufferedFile final : public WritableFile {
 public:
  explicit BufferedFile(std::unique_ptr<WritableFile> below) : below_(std::move(below)) {
    buffer_.reserve(BufferedFileSystem::kBufferBytes);
  }
  ~BufferedFile() override { flush(); }


  int sync() override {
    if (const int error = flushError(); error != 0) return error;
    return below_->sync();
  }
  int lock() override { return below_->lock(); }
  int testLock() override { return below_->testLock(); }
  int removeIfEmpty() override {
    if (!buffer_.empty()) return ENOTEMPTY;
    return below_->removeIfEmpty();
  }
  // The buffered bytes from `length` on are dropped, the rest handed on.
  int truncate(std::uint64_t length) override {
    if (start_ >= length) {
      buffer_.clear();
    } else if (start_ + buffer_.size() > length) {
      buffer_.resize(static_cast<std::size_t>(length - start_));
    }
    const int flushed = flushError();
    const int cut = below_->truncate(length);
    return flushed != 0 ? flushed : cut;
  }
  int close() override {
    const int flushed = flushError();
    const int closed = below_->close();
    return flushed != 0 ? flushed : closed;
  }

 protected:
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    const bool continues = !buffer_.empty() && offset == start_ + buffer_.size();
    if (!continues || buffer_.size() + bytes.size() > BufferedFileSystem::kBufferBytes) {
      if (const Flushed flushed = flush(); !flushed.whole) {
        // A short write is a short count of 0 bytes.
        lastRefusal_ = flushed.error;
        return flushed.error != 0 ? -1 : 0;
      }
      if (bytes.size() > BufferedFileSystem::kBufferBytes) {
        return stored(below_->writeAt(offset, bytes));
      }
      start_ = offset;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return static_cast<std::int64_t>(bytes.size());
  }
  int lastRefusal() const override { return lastRefusal_; }

 private:
  std::int64_t stored(const WriteResult& result) {
    lastRefusal_ = result.error;
    return result.error != 0 ? -1 : static_cast<std::int64_t>(result.written);
  }

  // What handing the buffer on came to: all of it written (or nothing to
  // write), a short write (error 0), or a refusal (its errno).
  struct Flushed {
    bool whole = true;
    int error = 0;
  };

  // Hands the buffer on; it is empty afterwards, whatever came of it.
  Flushed flush() {
    Flushed result;
    for (std::size_t done = 0; done < buffer_.size();) {
      const WriteResult written =
          below_->writeAt(start_ + done, std::span(buffer_).subspan(done));
      if (written.error != 0 || written.written == 0) {
        result = {false, written.error};
        break;
      }
      done += written.written;
    }
    buffer_.clear();
    return result;
  }
  // flush() as an errno: a short write is ENOSPC.
  int flushError() {
    const Flushed flushed = flush();
    if (flushed.whole) return 0;
    return flushed.error != 0 ? flushed.error : ENOSPC;
  }

  std::unique_ptr<WritableFile> below_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;  // file offset of buffer_[0]
  int lastRefusal_ = 0;
};

OpenedWritable buffered(OpenedWritable opened) {
  if (opened.error == 0) opened.file = std::make_unique<BufferedFile>(std::move(opened.file));
  return opened;
}

}  // namespace

OpenedWritable BufferedFileSystem::open(const std::string& path, OpenAccess access) {
  return buffered(below_.open(path, access));
}

OpenedWritable BufferedFileSystem::createExclusive(const std::string& path) {
  return buffered(below_.createExclusive(path));
}

}  // namespace talvik
