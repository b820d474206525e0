/*
 * Runs a program in a forked child and hands back how it ended and what it printed. The child
 * writes to a file in a temporary directory, which the parent reads once the wait is over.
 */
#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/program_run.h"

namespace talvik::e2e {

std::string commandLine(const std::vector<std::string>& arguments) {
  std::string line;
  // Nothing is quoted, so an argument containing a space reads as two.
  for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
  return line;
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& directory,
                ToolKind kind) {
  TempDir io;
  // A file, unlike a pipe, cannot fill up and block the child while the parent only waits.
  const std::string outputPath = io.file("output");
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers inherited from the parent. Status 125 means
    // setup failed, 126 below that execvp did.
    if (out < 0 || in < 0 || chdir(directory.c_str()) != 0) _exit(125);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (kind == ToolKind::kGdal) {
      setenv("GDAL_DRIVER_PATH", TALVIK_GDAL_PLUGIN_DIR, 1);
#ifdef TALVIK_SANITIZER_RUNTIME
      setenv("LD_PRELOAD", TALVIK_SANITIZER_RUNTIME, 1);
#endif
    }
    execvp(argv[0], argv.data());
    _exit(126);
  }

  ToolRun run;
  const ChildEnd end = waitForChild(child, std::chrono::seconds(60));
  run.timedOut = end.timedOut;
  // After a signal, exitStatus keeps its -1.
  if (WIFEXITED(end.status)) run.exitStatus = WEXITSTATUS(end.status);
  if (WIFSIGNALED(end.status)) run.signal = WTERMSIG(end.status);
  run.output = readText(outputPath);
  return run;
}

}  // namespace talvik::e2e
