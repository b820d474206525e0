#include "database/files/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace talvik {
namespace {

constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

int accessFlags(OpenAccess access) {
  switch (access) {
    case OpenAccess::kReadWrite:
      return O_RDWR;
    case OpenAccess::kWriteOnly:
      return O_WRONLY;
    case OpenAccess::kReadOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// The directory part of a path: "a/b/F" -> "a/b", "/F" -> "/", "F" -> ".".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool parentDirectoryExists(const std::string& path) {
  struct stat status {};
  return ::stat(parentOf(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The whole file, from offset 0 to any length.
struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// A data base file must be a regular file: a directory is refused with
// EISDIR, anything else (a pipe, a device, a socket) with ENXIO. Returns 0
// for a regular file.
int refusalOfKind(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
}

struct OpenedDescriptor {
  int descriptor = -1;
  int error = 0;               // errno of the refusal
  std::uint64_t size = 0;      // the file's length at the open
};

// The open rules of both sides: EINTR retried; the open itself never waits
// (O_NONBLOCK: opening a named pipe would otherwise wait for its other end);
// what it opened must be a regular file, which is then used blocking.
OpenedDescriptor openRegularFile(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  struct stat status {};
  int refusal = ::fstat(fd, &status) == 0 ? refusalOfKind(status) : errno;
  if (refusal == 0) {
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    return {-1, refusal};
  }
  return {fd, 0, static_cast<std::uint64_t>(status.st_size)};
}

// The writable side's refusal: a missing directory is reported as ENOTDIR.
int writableRefusal(const std::string& path, int error) {
  return error == ENOENT && !parentDirectoryExists(path) ? ENOTDIR : error;
}

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixReadableFile() override { ::close(fd_); }
  PosixReadableFile(const PosixReadableFile&) = delete;
  PosixReadableFile& operator=(const PosixReadableFile&) = delete;

  std::uint64_t size() const override { return size_; }
  bool readsConcurrently() const override { return true; }  // pread keeps no file position

  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    ReadResult result;
    while (result.read < into.size()) {
      if (offset > kLastOffset - result.read) break;  // no byte lies there
      const ssize_t got = ::pread(fd_, into.data() + result.read, into.size() - result.read,
                                  static_cast<off_t>(offset + result.read));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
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
  std::uint64_t size_;
};

class PosixDirectory final : public SyncableDirectory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  int sync() override {
    int result;
    do {
      result = ::fsync(fd_);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

PosixWritableFile::PosixWritableFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

PosixWritableFile::~PosixWritableFile() { close(); }

std::int64_t PosixWritableFile::store(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  static_assert(std::is_same_v<ssize_t, std::int64_t>, "pwrite's count is store's");
  if (offset > kLastOffset) [[unlikely]] {
    errno = EINVAL;
    return -1;
  }
  return ::pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
}

int PosixWritableFile::lastRefusal() const { return errno; }

int PosixWritableFile::sync() {
  int result;
  do {
    result = ::fdatasync(descriptor_);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int PosixWritableFile::lock() {
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(descriptor_, F_OFD_SETLK, &lock) != 0) return errno;
  // A file removed (or replaced) between the open and the lock was given up
  // by the run that held it, or by a delete: whatever is written to it now
  // is lost, so the lock is let go again.
  struct stat status {};
  struct stat named {};
  if (::fstat(descriptor_, &status) != 0) return errno;
  const bool gone = status.st_nlink == 0 || ::stat(path_.c_str(), &named) != 0 ||
                    named.st_dev != status.st_dev || named.st_ino != status.st_ino;
  if (!gone) return 0;
  struct flock unlock = wholeFile(F_UNLCK);
  ::fcntl(descriptor_, F_OFD_SETLK, &unlock);
  return EWOULDBLOCK;
}

int PosixWritableFile::truncate(std::uint64_t length) {
  if (length > kLastOffset) return EINVAL;
  int result;
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int PosixWritableFile::testLock() {
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(descriptor_, F_OFD_GETLK, &lock) != 0) return errno;
  return lock.l_type == F_UNLCK ? 0 : EWOULDBLOCK;
}

int PosixWritableFile::removeIfEmpty() {
  struct stat opened {};
  struct stat named {};
  if (::fstat(descriptor_, &opened) != 0 || ::lstat(path_.c_str(), &named) != 0) return errno;
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return ESTALE;
  if (opened.st_size != 0) return ENOTEMPTY;
  return ::unlink(path_.c_str()) == 0 ? 0 : errno;
}

int PosixWritableFile::close() {
  if (descriptor_ < 0) return EBADF;
  const int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) == 0 || errno == EINTR) return 0;
  return errno;
}

std::unique_ptr<PosixWritableFile> PosixFileSystem::adopt(int descriptor, const std::string& path) {
  return std::make_unique<PosixWritableFile>(descriptor, path);
}

OpenedWritable PosixFileSystem::open(const std::string& path, OpenAccess access) {
  // What may be written is never reached through a link: its last
  // component must be the file itself.
  const int noLink = access == OpenAccess::kReadOnly ? 0 : O_NOFOLLOW;
  const OpenedDescriptor opened = openRegularFile(path, accessFlags(access) | noLink, 0);
  if (opened.error != 0) return {nullptr, writableRefusal(path, opened.error)};
  return {adopt(opened.descriptor, path), 0};
}

OpenedWritable PosixFileSystem::createExclusive(const std::string& path) {
  const OpenedDescriptor opened =
      openRegularFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (opened.error != 0) return {nullptr, writableRefusal(path, opened.error)};
  return {adopt(opened.descriptor, path), 0};
}

OpenedDirectory PosixFileSystem::openDirectoryOf(const std::string& path) {
  int fd;
  do {
    fd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, errno};
  return {std::make_unique<PosixDirectory>(fd), 0};
}

OpenedReadable PosixFileSystem::openForReading(const std::string& path) {
  const OpenedDescriptor opened = openRegularFile(path, O_RDONLY, 0);
  if (opened.error != 0) return {nullptr, opened.error};
  return {std::make_unique<PosixReadableFile>(opened.descriptor, opened.size), 0};
}

}  // namespace talvik
