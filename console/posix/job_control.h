// Job control on a terminal: a stop (SIGTSTP), the continuation after it
// (SIGCONT) and a change of the terminal's size (SIGWINCH).
//
// - SIGTSTP (kill -TSTP, or the shell's suspend): the terminal is given back
//   as the program found it (raw_mode.h: the display's modes undone, the
//   saved settings back), then the process stops as SIGTSTP's default
//   action would stop it. A process group without a job-control parent
//   (an orphaned one) is not stopped by the system; then the program just
//   goes on.
// - SIGCONT (fg, bg, kill -CONT), and the return from the stop above: raw
//   mode again, and the screen counts as lost: another program may have
//   drawn on the terminal in the meantime.
// - SIGWINCH: the screen counts as lost as well, to be drawn anew for the
//   new size.
//
// The handlers do only async-signal-safe work: the terminal settings, a
// count and a byte to a self-pipe, so that a wait in poll() wakes. The
// display redraws from the screen model when it sees the count change
// (ansi_display.h); the keyboards and the line input wake on the pipe and
// have the screen shown again.
#ifndef TALVIK_CONSOLE_POSIX_JOB_CONTROL_H_
#define TALVIK_CONSOLE_POSIX_JOB_CONTROL_H_

#include <cstdint>
#include <functional>

namespace talvik {

// Installs the three handlers and creates the self-pipe; idempotent. False
// when the pipe cannot be made (the count still grows, but a wait notices
// it only when it ends for another reason).
bool installJobControlSignals();

// How often the screen was lost since the program started. Grows only.
std::uint32_t screenLossCount();

// The read end of the self-pipe, readable after a loss; -1 without one.
int screenLossFd();

// Empties the self-pipe (the count stays) and calls `redraw` when it is set.
void answerScreenLoss(const std::function<void()>& redraw);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_JOB_CONTROL_H_
