#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace talvik::e2e {
namespace {

// The words the child is started with: the program and its arguments.
std::vector<std::string> wordsOf(const RunOptions& options) {
  std::vector<std::string> words = {options.program.empty() ? TALVIK_PROGRAM : options.program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  return words;
}

// The file execvp runs for `program`: the program itself when it names a
// folder, else the first executable of that name in PATH.
std::string fileOf(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (program.find('/') != std::string::npos || path == nullptr) return program;
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return program;
}

// This process's environment with the entries of `additions` in place of
// those of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& additions) {
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& addition : additions) replaced |= nameOf(addition) == nameOf(text);
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), additions.begin(), additions.end());
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// How a child process ended: its wait status, or timedOut when it was
// still running at the deadline and was killed (SIGKILL) then.
struct ChildEnd {
  int status = 0;
  bool timedOut = false;
};

// Waits for the child `pid` to end, for at most `deadline`.
ChildEnd waitForChild(pid_t pid, std::chrono::milliseconds deadline) {
  ChildEnd end;
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (::waitpid(pid, &end.status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &end.status, 0);
      end.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return end;
}

}  // namespace

pid_t start(const RunOptions& options, const ChildStreams& streams) {
  // Everything the child needs is made before the fork: tests start
  // children from several threads, and after a fork only calls that
  // allocate nothing are safe.
  std::vector<std::string> words = wordsOf(options);
  const std::string file = fileOf(words[0]);
  std::vector<std::string> environment = environmentWith(options.environment);
  const std::vector<char*> argv = pointersTo(words);
  const std::vector<char*> envp = pointersTo(environment);
  const rlimit fileSize{static_cast<rlim_t>(options.fileSizeLimit),
                        static_cast<rlim_t>(options.fileSizeLimit)};

  const pid_t child = ::fork();
  if (child != 0) return child;
  if ((streams.input >= 0 && ::dup2(streams.input, STDIN_FILENO) < 0) ||
      (streams.output >= 0 && ::dup2(streams.output, STDOUT_FILENO) < 0) ||
      (streams.errors >= 0 && ::dup2(streams.errors, STDERR_FILENO) < 0) ||
      (streams.setUp && !streams.setUp()) ||
      (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) ||
      (options.fileSizeLimit >= 0 && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)) {
    ::_exit(125);
  }
  // The program starts with its three standard descriptors and no other:
  // a file another thread has open at the moment of the fork would otherwise
  // be inherited and count against a descriptor limit the test sets.
  if (!options.asUser) {
    ::close_range(3, ~0U, 0);
    ::execve(file.c_str(), argv.data(), envp.data());
    ::_exit(126);
  }
  // Another user: the program file is opened before the user changes, so
  // that it runs wherever the build folder lies, even where that user has no
  // way in (a clone in root's home folder). Descriptor 3 holds it up to the
  // exec, which closes it.
  const uid_t user = *options.asUser;
  const int program = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (program < 0 || ::dup2(program, 3) != 3 || ::fcntl(3, F_SETFD, FD_CLOEXEC) != 0 ||
      ::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
      ::setresuid(user, user, user) != 0) {
    ::_exit(125);
  }
  ::close_range(4, ~0U, 0);
  ::fexecve(3, argv.data(), envp.data());
  ::_exit(126);
}

std::string whyNoOtherUser() {
  if (::geteuid() == 0) return {};
  return "not root: only root may run a program as another user (the full suite runs as "
         "root)";
}

RunResult runProgram(const RunOptions& options) {
  // Kept outside the working folder, so the program sees only its own files.
  const TempDir io;
  io.write("input", options.input);
  ChildStreams streams;
  streams.input = ::open(io.file("input").c_str(), O_RDONLY | O_CLOEXEC);
  streams.errors =
      ::open(io.file("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  streams.output = options.standardOutput.empty()
                       ? streams.errors
                       : ::open(options.standardOutput.c_str(), O_WRONLY | O_CLOEXEC);
  RunResult result;
  const pid_t child = streams.input >= 0 && streams.output >= 0 && streams.errors >= 0
                          ? start(options, streams)
                          : -1;
  if (streams.input >= 0) ::close(streams.input);
  if (streams.errors >= 0) ::close(streams.errors);
  if (streams.output >= 0 && streams.output != streams.errors) ::close(streams.output);
  if (child < 0) {
    result.output = "the child process could not be started";
    return result;
  }
  const ChildEnd end = waitForChild(child, options.deadline);
  result.timedOut = end.timedOut;
  if (!end.timedOut && WIFEXITED(end.status)) result.exitStatus = WEXITSTATUS(end.status);
  if (WIFSIGNALED(end.status)) result.signal = WTERMSIG(end.status);
  result.output = readText(io.file("output"));
  return result;
}

StartedRun::StartedRun(const RunOptions& options) {
  io_.write("input", options.input);
  ChildStreams streams;
  streams.input = ::open(io_.file("input").c_str(), O_RDONLY | O_CLOEXEC);
  streams.output =
      ::open(io_.file("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  streams.errors = streams.output;
  if (streams.input >= 0 && streams.output >= 0) pid_ = start(options, streams);
  if (streams.input >= 0) ::close(streams.input);
  if (streams.output >= 0) ::close(streams.output);
  exited_ = pid_ < 0;
}

StartedRun::~StartedRun() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool StartedRun::running() {
  if (exited_) return false;
  exited_ = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
  return !exited_;
}

bool StartedRun::stop() {
  if (!running() || ::kill(pid_, SIGSTOP) != 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  exited_ = !WIFSTOPPED(status);
  return !exited_;
}

std::string commandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace talvik::e2e
