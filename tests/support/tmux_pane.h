// Test helper: a program run on a real pseudo-terminal inside a tmux pane of
// 80 x 25 (tmux is an independent terminal emulator), typed into with
// send-keys and read back with capture-pane. Every pane has its own tmux
// server and temporary directory, both removed when it is destroyed.
//
// The program runs under a wrapper shell that records the terminal
// settings before and after it (stty -g), its process id and its exit
// status, and then prints a line of 100 characters, which shows whether
// the terminal's autowrap is back on.
#ifndef TALVIK_TESTS_SUPPORT_TMUX_PANE_H_
#define TALVIK_TESTS_SUPPORT_TMUX_PANE_H_

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace talvik {

class TmuxPane {
 public:
  // True when a tmux program can be run.
  static bool available();

  // Starts `command` in a pane of `columns` x `rows`, with the pane's
  // directory as its working directory. The wrapper runs it in the
  // background to learn its process id, so a command that reads the
  // terminal must say so: "prog </dev/tty".
  explicit TmuxPane(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane's rows as shown now, trailing blanks removed; with
  // `joinWrapped`, lines the terminal wrapped are joined again.
  std::vector<std::string> screen(bool joinWrapped = false) const;
  // The cursor's row and column, counted from 1.
  std::pair<int, int> cursor() const;
  // Polls until the cursor stands at (row, column).
  bool waitForCursor(int row, int column) const;
  // Polls the screen until `ready` holds or `deadline` passes; returns the
  // last screen seen either way and sets `met`.
  std::vector<std::string> waitForScreen(const std::function<bool(const std::vector<std::string>&)>& ready,
                                         bool& met,
                                         std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  // Waits until some row equals `row`.
  bool waitForRow(const std::string& row) const;

  // Text typed literally; keys by their tmux names ("Left", "C-c", "Enter").
  void type(const std::string& text) const;
  void press(const std::string& keyName) const;

  // Makes the pane `columns` x `rows`, as a terminal window resized.
  void resize(int columns, int rows) const;
  // The pane's terminal device, to write to or to ask for its settings.
  std::string terminalDevice() const;

  // Sends `signal` (a name such as "TERM") to the program.
  void signalProgram(const std::string& signal) const;

  // "status=N" once the program has ended ("" until the deadline passes).
  std::string waitForStatus() const;
  // Types `text` again and again until the program has ended, then returns
  // its status as waitForStatus does: a key wait that discards the
  // type-ahead first drops keys typed too early.
  std::string typeUntilEnded(const std::string& text) const;
  // The terminal settings before the program and after it ended.
  std::string settingsBefore() const;
  std::string settingsAfter() const;

  const std::string& directory() const { return dir_; }

 private:
  std::string tmux(const std::string& arguments) const;
  std::string readFile(const std::string& name) const;
  std::string waitForFile(const std::string& name) const;

  test_support::TempDir folder_;
  const std::string dir_ = folder_.path();
  std::string server_;
};

// Runs a shell command and returns its standard output.
std::string runCommand(const std::string& command);

}  // namespace talvik

#endif  // TALVIK_TESTS_SUPPORT_TMUX_PANE_H_
