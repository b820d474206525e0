/*
 * Drives a terminal program by running one short-lived tmux client per operation. Every call goes
 * through runTmux and carries the server name chosen at construction, which ties the separate
 * clients to one session. Keys go in without waiting for the program to react, so callers follow
 * them with waitFor, which polls capture until the screen fits.
 */
#include "tests/e2e/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace talvik::e2e {

namespace {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs tmux with the given arguments (no shell), capturing standard output.
CommandResult runTmux(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    static char program[] = "tmux";
    argv.push_back(program);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("tmux", argv.data());
    _exit(127);
  }
  // The parent's write end must go first, or the read loop would never see end of file.
  close(pipeFds[1]);
  CommandResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // Reaped only after the output is drained: a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Process id plus counter keeps parallel test processes, and sessions within one, on separate
// servers.
std::string uniqueServerName() {
  static std::atomic<int> counter{0};
  return "talvik-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

bool TmuxSession::available() { return runTmux({"-V"}).status == 0; }

TmuxSession::TmuxSession(const std::string& directory, const std::string& command)
    : server_(uniqueServerName()) {
  // The empty configuration keeps the user's tmux settings out. Success means the session was
  // created, not that the command succeeded.
  started_ = runTmux({"-L", server_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y",
                      "25", "-c", directory, command})
                 .status == 0;
}

TmuxSession::~TmuxSession() { runTmux({"-L", server_, "kill-server"}); }

void TmuxSession::type(const std::string& text) {
  // With -l, "Enter" is typed as five letters, not pressed.
  runTmux({"-L", server_, "send-keys", "-l", text});
}

void TmuxSession::press(const std::string& key) { runTmux({"-L", server_, "send-keys", key}); }

PaneRows TmuxSession::capture() {
  const CommandResult result = runTmux({"-L", server_, "capture-pane", "-p"});
  PaneRows rows;
  std::size_t start = 0;
  const std::string& text = result.output;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    // On an all-blank row npos + 1 wraps to 0, leaving "".
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

bool TmuxSession::waitFor(const std::function<bool(const PaneRows&)>& ready, PaneRows& last,
                          std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    last = capture();
    // Tested before the deadline, so even a zero deadline gets one capture.
    if (ready(last)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string paneRow(const PaneRows& rows, int row) {
  // Row 0 wraps to a huge index and yields "".
  const auto index = static_cast<std::size_t>(row - 1);
  return index < rows.size() ? rows[index] : std::string();
}

}  // namespace talvik::e2e
