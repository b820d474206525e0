// Runs a program as a child process for the end-to-end tests: the built
// talvik, one of GDAL's programs, talvik-db, python3, a shell. One set of
// options says how (arguments, working folder, standard input's text, where
// standard output goes, deadline, file size limit, another user, additions
// to the environment); one result says how it ended and what it wrote.
// Every child starts with its three standard descriptors and no other.
#ifndef TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_
#define TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace talvik::e2e {

using test_support::TempDir;

// The fields in this order, for designated initializers:
//   runProgram({.arguments = {"-x"}, .workingDir = dir.path(), .input = text});
// (each has a default of its own, so g++ 12 takes the fields left out as
// meant).
struct RunOptions {
  // A path, or a name looked up in PATH; empty: the built talvik.
  std::string program{};
  std::vector<std::string> arguments{};
  // Empty: the test's own working folder.
  std::string workingDir{};
  // All of standard input (a file of its own, outside the working folder).
  std::string input{};
  // A file standard output is opened on (e.g. /dev/full); `output` then
  // holds standard error alone. Empty: both go into `output`.
  std::string standardOutput{};
  // When it passes, the child is killed (SIGKILL).
  std::chrono::milliseconds deadline = std::chrono::seconds(20);
  // Set as the child's RLIMIT_FSIZE when 0 or more bytes.
  long fileSizeLimit = -1;
  // The user and group the program (a binary, not a script) runs as,
  // without supplementary groups: one for whom file permissions count, since
  // the tests run as root. The program's own file need not be within that
  // user's reach; what it opens, its working folder among it, must be.
  std::optional<unsigned> asUser{};
  // NAME=value entries over the test's own environment.
  std::vector<std::string> environment{};
};

struct RunResult {
  bool timedOut = false;  // the deadline passed; the child was killed
  int exitStatus = -1;    // when it exited by itself
  int signal = 0;         // when a signal ended it
  std::string output;     // standard output and standard error together
};

// Runs the child to its end or its deadline.
RunResult runProgram(const RunOptions& options);

// Why a program cannot be run `asUser` here, empty when it can: only root
// may become another user. A test that needs one skips with this reason:
//   if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
std::string whyNoOtherUser();

// Where a child started by `start` gets its standard streams: descriptors
// of this process put on its 0, 1 and 2 (-1: that stream is left as this
// process has it), then `setUp` run in the child before the program starts
// (opens a FIFO or a device on 0, closes 0, ...: only open, dup2 and close
// belong there; false when that failed).
struct ChildStreams {
  int input = -1;
  int output = -1;
  int errors = -1;
  std::function<bool()> setUp;
};

// Starts the program of `options` (its input, standardOutput and deadline
// aside: `streams` says where the streams go) and returns the child's
// process id, -1 when none could be started. A child that cannot set itself
// up ends with status 125, one whose program cannot be run with 126.
pid_t start(const RunOptions& options, const ChildStreams& streams);

// The program started in the background, its standard input read from
// `options.input` and its output set aside; killed when the object goes, if
// it is still running.
class StartedRun {
 public:
  explicit StartedRun(const RunOptions& options);
  ~StartedRun();
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;

  // True until the program has exited (a stopped program is running).
  bool running();
  // Stops the program (SIGSTOP) and waits until it has stopped; false when
  // it had exited already.
  bool stop();

 private:
  TempDir io_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// "ogrinfo -ro -al -so GRID1.NDX" and the like, for messages.
std::string commandLine(const std::vector<std::string>& words);

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

// Whole text of a file.
std::string readText(const std::string& path);

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_
