#include "database/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

namespace talvik {
namespace {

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
int refusalOfKind(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
}

// Opens with EINTR retried; returns the descriptor or -1 with errno set, a
// missing directory being reported as ENOTDIR. The open itself never waits
// (O_NONBLOCK: opening a named pipe would otherwise wait for its other end);
// what it opened must be a regular file, which is then used blocking.
int openRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT && !parentDirectoryExists(path)) errno = ENOTDIR;
    return -1;
  }
  int refusal = refusalOfKind(fd);
  if (refusal == 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    errno = refusal;
    return -1;
  }
  return fd;
}

}  // namespace

OpenResult PosixFileSystem::open(const std::string& path, OpenAccess access) {
  const int fd = openRetrying(path, accessFlags(access), 0);
  if (fd < 0) return {kNoFile, errno};
  return {fd, 0};
}

OpenResult PosixFileSystem::createExclusive(const std::string& path) {
  const int fd = openRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return {kNoFile, errno};
  return {fd, 0};
}

int PosixFileSystem::lock(FileHandle file) {
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(file, F_OFD_SETLK, &lock) != 0) return errno;
  // A file removed between the open and the lock was given up by the run
  // that held it: whatever is written to it now is lost.
  struct stat status {};
  if (::fstat(file, &status) != 0) return errno;
  return status.st_nlink == 0 ? EWOULDBLOCK : 0;
}

int PosixFileSystem::testLock(FileHandle file) {
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(file, F_OFD_GETLK, &lock) != 0) return errno;
  return lock.l_type == F_UNLCK ? 0 : EWOULDBLOCK;
}

WriteResult PosixFileSystem::writeAt(FileHandle file, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return {0, EINVAL};
  ssize_t written;
  do {
    written = ::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (written < 0 && errno == EINTR);
  if (written < 0) return {0, errno};
  return {static_cast<std::size_t>(written), 0};
}

int PosixFileSystem::sync(FileHandle file) {
  int result;
  do {
    result = ::fdatasync(file);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int PosixFileSystem::syncDirectory(const std::string& path) {
  const int directory = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return errno;
  int result;
  do {
    result = ::fsync(directory);
  } while (result != 0 && errno == EINTR);
  const int error = result == 0 || errno == EINVAL ? 0 : errno;
  ::close(directory);
  return error;
}

int PosixFileSystem::removeIfEmpty(FileHandle file, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(file, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return errno;
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return ESTALE;
  if (opened.st_size != 0) return ENOTEMPTY;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::close(FileHandle file) {
  if (::close(file) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace talvik
