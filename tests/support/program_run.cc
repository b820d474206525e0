#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace talvik::e2e {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvik-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

std::vector<std::uint8_t> TempDir::contents(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(file(name), std::ios::binary) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ChildEnd waitForChild(int pid, std::chrono::milliseconds deadline) {
  ChildEnd end;
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (waitpid(pid, &end.status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, &end.status, 0);
      end.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return end;
}

namespace {

// How one child is started: the program, or `launcher` with the program
// (and its arguments) after it, in a directory with its standard input from
// `inputPath` and its output to `outputPath`; standard output goes to
// `standardOutputPath` instead when that is given.
struct Launch {
  std::string inputPath;
  std::string outputPath;
  std::string standardOutputPath;
  long fileSizeLimit = -1;
  std::vector<std::string> launcher;
  std::vector<std::string> arguments;
};

// Returns the child's process id.
pid_t launch(const TempDir& dir, Launch how) {
  std::vector<std::string> words = std::move(how.launcher);
  words.push_back(TALVIK_PROGRAM);
  words.insert(words.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char*> arguments;
  for (std::string& argument : words) arguments.push_back(argument.data());
  arguments.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in = open(how.inputPath.c_str(), O_RDONLY);
    const int out = open(how.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int standardOut =
        how.standardOutputPath.empty() ? out : open(how.standardOutputPath.c_str(), O_WRONLY);
    if (in < 0 || out < 0 || standardOut < 0 || chdir(dir.path().c_str()) != 0) _exit(125);
    if (how.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(how.fileSizeLimit),
                         static_cast<rlim_t>(how.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    dup2(in, STDIN_FILENO);
    dup2(standardOut, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // The program starts with its three standard descriptors and no other:
    // tests start several children at once from threads, and a file another
    // thread has open at the moment of the fork would otherwise be inherited
    // and count against a descriptor limit the test sets.
    close_range(3, ~0U, 0);
    execv(arguments[0], arguments.data());
    _exit(126);
  }
  return child;
}

// Runs the child and captures its output.
ProgramRun runLaunched(const TempDir& dir, const std::string& input,
                       std::chrono::milliseconds deadline, Launch how) {
  // Kept outside the working directory, so the program sees only its own files.
  TempDir io;
  io.write("input", input);
  how.inputPath = io.file("input");
  how.outputPath = io.file("output");
  const pid_t child = launch(dir, how);

  ProgramRun run;
  const ChildEnd end = waitForChild(child, deadline);
  run.timedOut = end.timedOut;
  if (!run.timedOut && WIFEXITED(end.status)) run.exitStatus = WEXITSTATUS(end.status);
  run.output = readText(io.file("output"));
  return run;
}

}  // namespace

StartedRun::StartedRun(const TempDir& dir, const std::string& input) {
  io_.write("input", input);
  Launch how;
  how.inputPath = io_.file("input");
  how.outputPath = io_.file("output");
  pid_ = launch(dir, std::move(how));
}

StartedRun::~StartedRun() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool StartedRun::running() {
  if (exited_) return false;
  exited_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
  return !exited_;
}

bool StartedRun::stop() {
  if (!running() || kill(pid_, SIGSTOP) != 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  exited_ = !WIFSTOPPED(status);
  return !exited_;
}

ProgramRun runProgram(const TempDir& dir, const std::string& input,
                      std::chrono::milliseconds deadline, long fileSizeLimit) {
  Launch how;
  how.fileSizeLimit = fileSizeLimit;
  return runLaunched(dir, input, deadline, std::move(how));
}

ProgramRun runProgramWithArguments(const TempDir& dir, const std::string& input,
                                   std::vector<std::string> arguments,
                                   std::chrono::milliseconds deadline) {
  Launch how;
  how.arguments = std::move(arguments);
  return runLaunched(dir, input, deadline, std::move(how));
}

ProgramRun runProgramWithOutputTo(const TempDir& dir, const std::string& input,
                                  const std::string& standardOutput,
                                  std::chrono::milliseconds deadline) {
  Launch how;
  how.standardOutputPath = standardOutput;
  return runLaunched(dir, input, deadline, std::move(how));
}

ProgramRun runProgramAsUser(const TempDir& dir, const std::string& input, unsigned id,
                            std::chrono::milliseconds deadline) {
  const std::string user = std::to_string(id);
  Launch how;
  how.launcher = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"};
  return runLaunched(dir, input, deadline, std::move(how));
}

ProgramRun runProgramLaunchedBy(const TempDir& dir, const std::string& input,
                                std::vector<std::string> launcher,
                                std::chrono::milliseconds deadline) {
  Launch how;
  how.launcher = std::move(launcher);
  return runLaunched(dir, input, deadline, std::move(how));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace talvik::e2e
