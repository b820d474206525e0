/*
 * Puts pseudo-terminals into raw mode and checks that their settings come back and that the undo
 * text is written exactly once. Settings are read on the terminal side, the text on the controller
 * side. Signals that end the process are raised in a forked child, while the parent keeps the pair
 * open and inspects it afterwards.
 */
#include "console/posix/raw_mode.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_pair.h"

namespace talvik {
namespace {

// Holds no line feed: raw mode leaves output processing on, which could turn one into CR LF and
// spoil the comparison.
constexpr std::string_view kUndo = "<undo>";

termios settingsOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

bool sameSettings(const termios& a, const termios& b) {
  // Covers the fields rawSettings() changes, and c_oflag, which it must leave alone. Other control
  // characters are not compared.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// What the terminal has shown so far.
std::string shown(PtyPair& pty) {
  std::string out;
  char buf[256];
  pollfd fd{pty.controller(), POLLIN, 0};
  // The output counts as complete after 100 ms of silence.
  while (::poll(&fd, 1, 100) > 0) {
    const ssize_t n = ::read(pty.controller(), buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(RawMode, RawSettingsKeepCtrlCAsACharacter) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | ISTRIP;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  cooked.c_oflag = OPOST | ONLCR;
  const termios raw = rawSettings(cooked);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag, cooked.c_oflag);
  EXPECT_EQ(raw.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(raw.c_cc[VMIN], 1);
}

TEST(RawMode, RestoreGivesTheSettingsBackOnceAndIsSafeTwice) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const termios original = settingsOf(pty.terminal());
  {
    TerminalGuard guard;
    ASSERT_TRUE(guard.enterRawMode(pty.terminal()));
    guard.noteOutputModes(pty.terminal(), kUndo);
    EXPECT_EQ(settingsOf(pty.terminal()).c_lflag & (ICANON | ISIG), 0u);
    guard.restore();
    EXPECT_TRUE(sameSettings(settingsOf(pty.terminal()), original));
    // Finds both armed flags cleared and does nothing; otherwise the text checked below would hold
    // "<undo>" more than once.
    guard.restore();
  }  // the destructor restores a third time
  EXPECT_TRUE(sameSettings(settingsOf(pty.terminal()), original));
  EXPECT_EQ(shown(pty), kUndo);
}

TEST(RawMode, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TerminalGuard guard;
  EXPECT_FALSE(guard.enterRawMode(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
}

// A child enters raw mode and receives `sig`; the terminal must come back
// as it was, and the child must end by that signal.
void expectRestoredAfterSignal(int sig, bool mustEndBySignal) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const termios original = settingsOf(pty.terminal());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalGuard guard;
    // _exit() runs neither destructors nor atexit hooks, so they cannot hide a handler that failed
    // to restore. Status 99 means raw mode was refused, 98 that the child survived the signal.
    if (!guard.enterRawMode(pty.terminal())) ::_exit(99);
    guard.noteOutputModes(pty.terminal(), kUndo);
    ::raise(sig);
    ::_exit(98);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (mustEndBySignal) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
  }
  EXPECT_TRUE(sameSettings(settingsOf(pty.terminal()), original)) << "signal " << sig;
  EXPECT_EQ(shown(pty), kUndo) << "signal " << sig;
}

TEST(RawMode, EndingSignalsRestoreAndEndTheProcessBySignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGABRT, SIGILL, SIGPIPE}) expectRestoredAfterSignal(sig, true);
}

// Under the address sanitizer a fault may end the process through the
// sanitizer's own report instead; the terminal must be restored either way.
TEST(RawMode, FaultSignalsRestore) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) expectRestoredAfterSignal(sig, false);
}

}  // namespace
}  // namespace talvik
