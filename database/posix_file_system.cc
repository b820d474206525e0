#include "database/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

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

bool parentDirectoryExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current directory
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat status {};
  return ::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

int PosixFileSystem::create(const std::string& path) {
  const int fd = openRetrying(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return errno;
  return close(fd);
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

int PosixFileSystem::close(FileHandle file) {
  if (::close(file) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace talvik
