// The terminal's raw mode, and the promise to give the terminal back as it
// was, however the program ends.
//
// One TerminalGuard lives for the whole run (the terminal session owns it).
// It saves the terminal settings before raw mode is entered and remembers
// which output modes a display set (autowrap, scroll region, cursor
// visibility). restore() writes the display's undo sequence and puts the
// saved settings back; it is idempotent and async-signal-safe, so the same
// work is done:
// - at the normal end, after the fatal report and after the break report
//   (the session restores before the process ends, and the guard's
//   destructor and an atexit hook restore again, harmlessly);
// - on SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1/2, SIGXCPU,
//   SIGVTALRM, SIGPROF and on crashes (SIGSEGV, SIGBUS, SIGILL,
//   SIGFPE, SIGABRT, SIGTRAP, SIGSYS): the handler restores, reinstates the
//   signal's previous handling (normally the default action) and raises the
//   signal again, so the process ends as the signal says (a shell shows
//   128 + the signal number). Crash handlers run on an alternate stack, so a
//   stack overflow is caught too. Signals ignored at start stay ignored.
// SIGINT is not handled here: it is the break request (break_signal.h).
//
// A stop (job_control.h) gives the terminal back the same way but keeps the
// guard armed, so that the continued program takes raw mode again and the
// end still restores.
#ifndef TALVIK_CONSOLE_POSIX_RAW_MODE_H_
#define TALVIK_CONSOLE_POSIX_RAW_MODE_H_

#include <termios.h>

#include <string_view>

namespace talvik {

class TerminalGuard {
 public:
  // Installs the signal handlers and the atexit hook.
  // REQUIRES: at most one guard exists at a time.
  TerminalGuard();
  // restore(); the signal handlers stay installed and do nothing more.
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Saves the settings of the terminal on `fd` and switches it to raw mode.
  // False when `fd` is not a terminal or refuses the change (nothing is
  // changed then).
  bool enterRawMode(int fd);

  // restore() writes `undo` to `fd` (before the settings are put back).
  // REQUIRES: `undo` has static storage duration.
  void noteOutputModes(int fd, std::string_view undo);

  // Gives the terminal back as it was. Safe to call any number of times.
  void restore();
};

// The raw settings made from `original`: each change is explained in the
// implementation. Exposed for tests.
termios rawSettings(const termios& original);

// What TerminalGuard::restore() does, callable from a signal handler.
void restoreTerminalFromSignal();

// For a stop: writes the display's undo sequence and puts the saved
// settings back, as restore() does, but the guard stays armed.
// Async-signal-safe.
void handTerminalBackFromSignal();

// After a stop: the terminal's raw mode again, when the guard holds it
// (the display sets its own modes again when it redraws). Async-signal-safe.
void retakeTerminalFromSignal();

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_RAW_MODE_H_
