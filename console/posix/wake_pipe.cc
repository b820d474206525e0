/*
 * Lets a signal handler end a poll() wait, with draining as the step that makes the next wait
 * block again.
 */
#include "console/posix/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace talvik {

bool openWakePipe(WakePipe& pipe) {
  int fds[2];
  if (::pipe(fds) != 0) {
    pipe = WakePipe{};
    return false;
  }
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  pipe.readFd = fds[0];
  pipe.writeFd = fds[1];
  return true;
}

void wakeUp(const WakePipe& pipe) {
  if (pipe.writeFd < 0) return;
  // The interrupted code may still have to read errno.
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipe.writeFd, &byte, 1);
  errno = savedErrno;
}

void drainWakePipe(const WakePipe& pipe) {
  if (pipe.readFd < 0) return;
  char buf[64];
  // Stops once the non-blocking read finds nothing, so many wake-ups count as one.
  while (::read(pipe.readFd, buf, sizeof buf) > 0) {
  }
}

}  // namespace talvik
