// A self-pipe: a signal handler writes a byte to its write end, so that a
// wait in poll() on its read end wakes. Both ends are non-blocking and
// close on exec.
#ifndef TALVIK_CONSOLE_POSIX_WAKE_PIPE_H_
#define TALVIK_CONSOLE_POSIX_WAKE_PIPE_H_

namespace talvik {

struct WakePipe {
  int readFd = -1;
  int writeFd = -1;
};

// Creates the pipe; false, with both ends -1, when it cannot be made.
bool openWakePipe(WakePipe& pipe);

// One byte to the write end when there is one; a full pipe wakes a wait
// anyway. Async-signal-safe; errno is kept.
void wakeUp(const WakePipe& pipe);

// Reads whatever waits on the read end.
void drainWakePipe(const WakePipe& pipe);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_WAKE_PIPE_H_
