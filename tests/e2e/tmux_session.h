// A program on a real pseudo-terminal: a detached 80 x 25 tmux session on a
// tmux server of its own, driven with send-keys and read with capture-pane.
#ifndef TALVIK_TESTS_E2E_TMUX_SESSION_H_
#define TALVIK_TESTS_E2E_TMUX_SESSION_H_

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace talvik::e2e {

// The rows of the pane, row 1 first, each without trailing blanks.
using PaneRows = std::vector<std::string>;

class TmuxSession {
 public:
  // True when a tmux program can be run.
  static bool available();

  // Starts `command` (a shell command line) in `directory`.
  TmuxSession(const std::string& directory, const std::string& command);
  // Kills the server and everything running in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Types the characters of `text` as they are.
  void type(const std::string& text);
  // Presses named keys ("Enter", "Escape", ...).
  void press(const std::string& key);

  PaneRows capture();

  // Captures until `ready` holds for the pane or `deadline` passes; returns
  // whether it held. `last` receives the last capture.
  bool waitFor(const std::function<bool(const PaneRows&)>& ready, PaneRows& last,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

 private:
  std::string server_;
  bool started_ = false;
};

// Row `row` (1-based) of the pane, or "" when it is not there.
std::string paneRow(const PaneRows& rows, int row);

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_E2E_TMUX_SESSION_H_
