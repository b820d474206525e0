/*
 * Counts each SIGINT in a lock-free atomic and uses the pipe only to wake waiters, so draining the
 * pipe loses no break.
 */
#include "console/posix/break_signal.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "console/posix/wake_pipe.h"

namespace talvik {
namespace {

std::atomic<std::uint32_t> gCount{0};
WakePipe gPipe;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void onInterrupt(int /*sig*/) {
  // The interrupted code may be about to read errno, so the handler must leave it unchanged.
  const int savedErrno = errno;
  gCount.fetch_add(1);
  wakeUp(gPipe);
  errno = savedErrno;
}

}  // namespace

bool installBreakSignal() {
  static bool installed = false;
  static bool havePipe = false;
  if (installed) return havePipe;
  installed = true;
  // Opened before the handler is installed, so no signal meets a half-made pipe.
  havePipe = openWakePipe(gPipe);
  struct sigaction action{};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  return havePipe;
}

std::uint32_t breakSignalCount() { return gCount.load(); }

int breakSignalFd() { return gPipe.readFd; }

void drainBreakSignal() { drainWakePipe(gPipe); }

}  // namespace talvik
