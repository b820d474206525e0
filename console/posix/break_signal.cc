#include "console/posix/break_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace talvik {
namespace {

std::atomic<std::uint32_t> gCount{0};
int gPipe[2] = {-1, -1};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void onInterrupt(int /*sig*/) {
  const int savedErrno = errno;
  gCount.fetch_add(1);
  if (gPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &byte, 1);  // a full pipe wakes anyway
  }
  errno = savedErrno;
}

}  // namespace

bool installBreakSignal() {
  static bool installed = false;
  static bool havePipe = false;
  if (installed) return havePipe;
  installed = true;
  if (pipe(gPipe) == 0) {
    for (int fd : gPipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    havePipe = true;
  } else {
    gPipe[0] = gPipe[1] = -1;
  }
  struct sigaction action{};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  return havePipe;
}

std::uint32_t breakSignalCount() { return gCount.load(); }

int breakSignalFd() { return gPipe[0]; }

void drainBreakSignal() {
  if (gPipe[0] < 0) return;
  char buf[64];
  while (read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace talvik
