// Runs the built talvik as a child process in a directory of its own, with
// standard input from a file and standard output to a file, under a
// deadline.
#ifndef TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_
#define TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace talvik::e2e {

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool exists(const std::string& name) const;
  std::vector<std::uint8_t> contents(const std::string& name) const;
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

struct ProgramRun {
  bool timedOut = false;  // the deadline passed; the child was killed
  int exitStatus = -1;    // valid when the child exited normally
  std::string output;     // everything written to standard output and error
};

// Runs the program with `dir` as working directory and no arguments, its
// standard input read from `input`, its output captured. A `fileSizeLimit`
// of 0 or more bytes is set as the program's RLIMIT_FSIZE.
ProgramRun runProgram(const TempDir& dir, const std::string& input,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20),
                      long fileSizeLimit = -1);

// The same, with arguments for the program.
ProgramRun runProgramWithArguments(const TempDir& dir, const std::string& input,
                                   std::vector<std::string> arguments,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The same, with standard output opened on the file `standardOutput` (e.g.
// /dev/full); `output` then holds standard error alone.
ProgramRun runProgramWithOutputTo(const TempDir& dir, const std::string& input,
                                  const std::string& standardOutput,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The same, with the program started by setpriv as the user and group
// `id` without supplementary groups: a user for whom file permissions count,
// since the tests run as root. The directory must let that user in.
ProgramRun runProgramAsUser(const TempDir& dir, const std::string& input, unsigned id,
                            std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The same, with the program started by `launcher` (a program and its
// arguments, e.g. {"/usr/bin/prlimit", "--nofile=8:8", "--"}).
ProgramRun runProgramLaunchedBy(const TempDir& dir, const std::string& input,
                                std::vector<std::string> launcher,
                                std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The program started in the background in `dir`, its standard input read
// from `input` and its output set aside; killed when the object goes, if it
// is still running.
class StartedRun {
 public:
  StartedRun(const TempDir& dir, const std::string& input);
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
  int pid_ = -1;
  bool exited_ = false;
};

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

// Whole text of a file.
std::string readText(const std::string& path);

// How a child process ended: its wait status, or timedOut when it was
// still running at the deadline and was killed (SIGKILL) then.
struct ChildEnd {
  int status = 0;
  bool timedOut = false;
};

// Waits for the child `pid` to end, for at most `deadline`.
ChildEnd waitForChild(int pid, std::chrono::milliseconds deadline);

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_SUPPORT_PROGRAM_RUN_H_
