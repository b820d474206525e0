/*
 * Opens a path, checks through the descriptor that it is a regular file, and hands descriptor and
 * length to a reader object that closes the descriptor when destroyed. Each read carries its own
 * offset and changes no member, so reads need no order among themselves.
 */
#include "database/posix_readable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace talvik {
namespace {

class PosixReadableFile : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixReadableFile() override { ::close(fd_); }
  PosixReadableFile(const PosixReadableFile&) = delete;
  PosixReadableFile& operator=(const PosixReadableFile&) = delete;

  std::uint64_t size() const override { return size_; }
  bool readsConcurrently() const override { return true; }  // pread keeps no file position

  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    ReadResult result;
    while (result.read < into.size()) {
      // Subtracting keeps the test from wrapping: an offset of UINT64_MAX - 10 ends here with 0
      // bytes and no error.
      if (offset > kLastOffset - result.read) break;  // no byte lies there
      const ssize_t got = ::pread(fd_, into.data() + result.read, into.size() - result.read,
                                  static_cast<off_t>(offset + result.read));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        // Bytes placed before the failure stay counted in result.read.
        result.error = errno;
        break;
      }
      if (got == 0) break;  // the end of the file
      result.read += static_cast<std::size_t>(got);
    }
    return result;
  }

 private:
  int fd_;
  // Taken at the open; readAt does not consult it, so bytes appended later can still be read.
  std::uint64_t size_;
};

}  // namespace

OpenedFile PosixReadableFiles::openForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, errno};
  struct stat status {};
  int refusal = 0;
  if (::fstat(fd, &status) != 0) {
    refusal = errno;
  } else if (!S_ISREG(status.st_mode)) {
    refusal = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
  }
  // The error is already kept in refusal, since close may overwrite errno.
  if (refusal != 0) {
    ::close(fd);
    return {nullptr, refusal};
  }
  return {std::make_unique<PosixReadableFile>(fd, static_cast<std::uint64_t>(status.st_size)), 0};
}

}  // namespace talvik
