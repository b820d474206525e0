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

// Starts the program, or `launcher` with the program as its last argument,
// in `dir` with its standard input from `inputPath` and its output to
// `outputPath`. Returns the child's process id.
pid_t launch(const TempDir& dir, const std::string& inputPath, const std::string& outputPath,
             long fileSizeLimit, std::vector<std::string> launcher) {
  launcher.push_back(TALVIK_PROGRAM);
  std::vector<char*> arguments;
  for (std::string& argument : launcher) arguments.push_back(argument.data());
  arguments.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in = open(inputPath.c_str(), O_RDONLY);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || chdir(dir.path().c_str()) != 0) _exit(125);
    if (fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execv(arguments[0], arguments.data());
    _exit(126);
  }
  return child;
}

// Runs the program, or `launcher` with the program as its last argument.
ProgramRun runLaunched(const TempDir& dir, const std::string& input,
                       std::chrono::milliseconds deadline, long fileSizeLimit,
                       std::vector<std::string> launcher) {
  // Kept outside the working directory, so the program sees only its own files.
  TempDir io;
  io.write("input", input);
  const std::string outputPath = io.file("output");
  const pid_t child =
      launch(dir, io.file("input"), outputPath, fileSizeLimit, std::move(launcher));

  ProgramRun run;
  const ChildEnd end = waitForChild(child, deadline);
  run.timedOut = end.timedOut;
  if (!run.timedOut && WIFEXITED(end.status)) run.exitStatus = WEXITSTATUS(end.status);
  run.output = readText(outputPath);
  return run;
}

}  // namespace

StartedRun::StartedRun(const TempDir& dir, const std::string& input) {
  io_.write("input", input);
  pid_ = launch(dir, io_.file("input"), io_.file("output"), -1, {});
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
  return runLaunched(dir, input, deadline, fileSizeLimit, {});
}

ProgramRun runProgramAsUser(const TempDir& dir, const std::string& input, unsigned id,
                            std::chrono::milliseconds deadline) {
  const std::string user = std::to_string(id);
  return runLaunched(dir, input, deadline, -1,
                     {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups",
                      "--"});
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace talvik::e2e
