/*
 * Loops over write() until no bytes remain, waiting in poll() while a non-blocking descriptor is
 * full.
 */
#include "console/posix/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace talvik {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

void OutputDescriptor::write(std::string_view bytes) {
  if (error_ != 0) return;
  // A write() returning 0 sets no errno; clearing it first makes that case EIO instead of a stale
  // code.
  errno = 0;
  if (!writeAll(fd_, bytes)) error_ = errno != 0 ? errno : EIO;
}

}  // namespace talvik
