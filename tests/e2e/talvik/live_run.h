// Runs the built talvik as a child process whose output the test reads as
// it comes, with a standard input the test hands over: a pipe or FIFO it
// feeds, a device, or none at all. For runs whose fault is a hang, memory
// that grows with the input, or a prompt that never comes.
#ifndef TALVIK_TESTS_E2E_TALVIK_LIVE_RUN_H_
#define TALVIK_TESTS_E2E_TALVIK_LIVE_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/program_run.h"

namespace talvik::e2e {

// The hang guard of every wait below: long enough for a sanitized build on a
// loaded machine, short enough that a hang fails the test.
inline constexpr std::chrono::seconds kHangGuard{30};

class LiveRun {
 public:
  // Starts the program in `dir`, its standard output and error on a pipe
  // read by this object. `setUpInput` runs in the child before the program
  // starts and makes its standard input (opens a FIFO or a device on 0,
  // closes 0, ...): only open, dup2 and close belong there. It returns
  // false when that failed.
  LiveRun(const TempDir& dir, const std::function<bool()>& setUpInput);
  ~LiveRun();  // kills the child if it still runs
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Reads output until `text` has come `times` times in all; false when the
  // output ends or the hang guard passes first.
  bool waitForOutput(std::string_view text, long times = 1);
  // Polls until the child has read at least `bytes` bytes in all (rchar).
  bool waitForBytesRead(long long bytes) const;

  // Everything read so far.
  const std::string& output() const { return output_; }
  // The child's peak resident memory (VmHWM) in KiB; -1 when unknown.
  long peakMemoryKib() const;

  void signal(int sig) const;
  // Reads the rest of the output and waits for the end; the exit status,
  // or -1 when the child did not exit normally within the hang guard.
  int waitForExit();

 private:
  // Reads what the pipe has within the hang guard; false at its end.
  bool readMore(std::chrono::steady_clock::time_point until);

  pid_t child_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t counted_ = 0;  // output_ searched up to here (less the text's length)
  long found_ = 0;
  std::string counting_;
};

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_E2E_TALVIK_LIVE_RUN_H_
