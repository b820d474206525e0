#include "console/posix/raw_mode.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace talvik {
namespace {

// Everything the restoration needs, in plain storage a signal handler may
// read. The flags are set last when arming and cleared first when
// restoring, so each part is undone at most once.
int gSettingsFd = -1;
termios gSavedSettings{};
termios gRawSettings{};
std::atomic<bool> gSettingsArmed{false};

int gModesFd = -1;
const char* gUndo = nullptr;
std::size_t gUndoLength = 0;
std::atomic<bool> gModesArmed{false};

static_assert(std::atomic<bool>::is_always_lock_free);

// Signals whose default action ends the process. SIGXFSZ is not among them:
// the program ignores it, so a file size limit is a short write.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
};
constexpr int kMaxSignal = 65;
struct sigaction gPrevious[kMaxSignal];

// A stack for the handlers, so that a stack overflow can still restore.
alignas(16) char gAltStack[64 * 1024];

void onEndingSignal(int sig) {
  const int savedErrno = errno;
  restoreTerminalFromSignal();
  // Back to what was there before (normally the default action). The signal
  // is blocked while this handler runs, so the raise takes effect as soon as
  // it returns; a fault re-raises anyway when its instruction runs again.
  sigaction(sig, &gPrevious[sig], nullptr);
  raise(sig);
  errno = savedErrno;
}

void restoreAtExit() { restoreTerminalFromSignal(); }

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  stack_t stack{};
  stack.ss_sp = gAltStack;
  stack.ss_size = sizeof gAltStack;
  sigaltstack(&stack, nullptr);

  for (int sig : kEndingSignals) {
    struct sigaction current{};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
    gPrevious[sig] = current;
    struct sigaction action{};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    sigaction(sig, &action, nullptr);
  }
  std::atexit(restoreAtExit);
}

}  // namespace

termios rawSettings(const termios& original) {
  termios raw = original;
  // Input: a break condition does not raise SIGINT (BRKINT); CR is not
  // turned into LF, nor LF into CR, nor CR dropped (ICRNL, INLCR, IGNCR), so
  // Enter arrives as CR; no parity checking (INPCK); the eighth bit is kept
  // (ISTRIP), so code page 437 bytes arrive whole; Ctrl-S and Ctrl-Q reach
  // the program instead of stopping output (IXON).
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Characters of 8 bits.
  raw.c_cflag |= CS8;
  // Local: no echo (ECHO), the program shows what is typed itself; bytes
  // are handed over at once, not a line at a time (ICANON); Ctrl-C, Ctrl-Z
  // and Ctrl-backslash make no signals (ISIG), so Ctrl-C reaches the editor as
  // the character 3; Ctrl-V and Ctrl-O lose their special meaning (IEXTEN).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  // Output processing (OPOST) is left as it was: the display places every
  // cell itself, and any stray message on standard error still starts at
  // column 1.
  // A read returns as soon as one byte is there (VMIN 1) and waits without
  // limit (VTIME 0); the keyboard waits with poll() before it reads.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

namespace {

void writeUndo() {
  const char* p = gUndo;
  std::size_t left = gUndoLength;
  while (left > 0) {
    const ssize_t n = write(gModesFd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
}

void setSettings(const termios& settings) {
  while (tcsetattr(gSettingsFd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

void restoreTerminalFromSignal() {
  if (gModesArmed.exchange(false)) writeUndo();
  if (gSettingsArmed.exchange(false)) setSettings(gSavedSettings);
}

void handTerminalBackFromSignal() {
  const int savedErrno = errno;
  if (gModesArmed.load()) writeUndo();
  if (gSettingsArmed.load()) setSettings(gSavedSettings);
  errno = savedErrno;
}

void retakeTerminalFromSignal() {
  const int savedErrno = errno;
  if (gSettingsArmed.load()) setSettings(gRawSettings);
  errno = savedErrno;
}

TerminalGuard::TerminalGuard() { installHandlers(); }

TerminalGuard::~TerminalGuard() { restore(); }

bool TerminalGuard::enterRawMode(int fd) {
  termios original{};
  if (tcgetattr(fd, &original) != 0) return false;
  const termios raw = rawSettings(original);
  gSettingsFd = fd;
  gSavedSettings = original;
  gRawSettings = raw;
  gSettingsArmed.store(true);
  // TCSADRAIN: output already written is shown under the old settings; keys
  // typed before the start stay in the type-ahead.
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
    gSettingsArmed.store(false);
    return false;
  }
  return true;
}

void TerminalGuard::noteOutputModes(int fd, std::string_view undo) {
  gModesFd = fd;
  gUndo = undo.data();
  gUndoLength = undo.size();
  gModesArmed.store(true);
}

void TerminalGuard::restore() { restoreTerminalFromSignal(); }

}  // namespace talvik
