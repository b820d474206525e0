#include "console/posix/job_control.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "console/posix/raw_mode.h"
#include "console/posix/wake_pipe.h"

namespace talvik {
namespace {

std::atomic<std::uint32_t> gLosses{0};
WakePipe gPipe;
struct sigaction gStopAction{};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void noteLoss() {
  gLosses.fetch_add(1);
  wakeUp(gPipe);
}

void onStop(int /*sig*/) {
  const int savedErrno = errno;
  handTerminalBackFromSignal();
  // Stop as the default action would: with SIGTSTP's default handling
  // back and the signal let through, raising it stops the process right
  // here. Execution goes on here once the process is continued.
  struct sigaction byDefault{};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &gStopAction, nullptr);
  // Continued (or never stopped, in an orphaned process group): SIGCONT's
  // handler may have done this already; twice does no harm.
  retakeTerminalFromSignal();
  noteLoss();
  errno = savedErrno;
}

void onContinue(int /*sig*/) {
  const int savedErrno = errno;
  retakeTerminalFromSignal();
  noteLoss();
  errno = savedErrno;
}

void onResize(int /*sig*/) {
  const int savedErrno = errno;
  noteLoss();
  errno = savedErrno;
}

void install(int sig, void (*handler)(int), struct sigaction* keep) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (keep != nullptr) *keep = action;
  sigaction(sig, &action, nullptr);
}

}  // namespace

bool installJobControlSignals() {
  static bool installed = false;
  static bool havePipe = false;
  if (installed) return havePipe;
  installed = true;
  havePipe = openWakePipe(gPipe);
  // A stop ignored at start (a shell without job control may do that)
  // stays ignored.
  struct sigaction current{};
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
    install(SIGTSTP, onStop, &gStopAction);
  }
  install(SIGCONT, onContinue, nullptr);
  install(SIGWINCH, onResize, nullptr);
  return havePipe;
}

std::uint32_t screenLossCount() { return gLosses.load(); }

int screenLossFd() { return gPipe.readFd; }

void answerScreenLoss(const std::function<void()>& redraw) {
  drainWakePipe(gPipe);
  if (redraw) redraw();
}

}  // namespace talvik
