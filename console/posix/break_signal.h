// SIGINT as the Ctrl-Break of the console.
//
// A POSIX terminal has no Ctrl-Break key. A SIGINT delivered to the process
// (kill -INT, or Ctrl-C while the terminal is not in raw mode, as when
// standard input is redirected) is taken as one: the handler only counts it
// and writes a byte to a self-pipe, so a keyboard waiting in poll() wakes.
// The keyboards read the count; nothing else happens in the handler.
#ifndef TALVIK_CONSOLE_POSIX_BREAK_SIGNAL_H_
#define TALVIK_CONSOLE_POSIX_BREAK_SIGNAL_H_

#include <cstdint>

namespace talvik {

// Installs the SIGINT handler and creates the self-pipe; idempotent. False
// when the pipe cannot be made (breaks are then still counted, but a wait
// only notices them when it ends for another reason).
bool installBreakSignal();

// How many SIGINTs have arrived since installBreakSignal(). Grows only.
std::uint32_t breakSignalCount();

// The read end of the self-pipe, readable after a SIGINT; -1 without one.
int breakSignalFd();

// Empties the self-pipe (the count stays).
void drainBreakSignal();

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_BREAK_SIGNAL_H_
