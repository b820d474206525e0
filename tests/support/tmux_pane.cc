/*
 * Runs a command inside a private tmux server and drives it as a user at a terminal would, through
 * tmux command lines handed to the shell. A wrapper script in the pane leaves the program's
 * process id, exit status and terminal settings as files in dir_, and the waiting methods poll for
 * those files or for the screen until a time limit. Keys, resizes and screen captures go through
 * tmux(), while signals go straight to the recorded process id.
 */
#include "tests/support/tmux_pane.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace talvik {
namespace {

// Together with the process id this keeps server names apart: the second pane of process 1234 is
// on talvik-tmux-1234-1.
std::atomic<int> gPaneCount{0};

void sleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds \'
// and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string runCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

bool TmuxPane::available() { return !runCommand("command -v tmux").empty(); }

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
  server_ = "talvik-tmux-" + std::to_string(::getpid()) + "-" + std::to_string(gPaneCount++);
  // The program runs in the background so that $! gives its process id. The status is renamed into
  // place only after the settings are saved, so once status exists it is complete and after has
  // been written. The final sleep keeps the pane open for later captures.
  const std::string wrapper = "cd " + shellQuote(dir_) + "; stty -g > before; " + command +
                              " & echo $! > pid; wait $!; " +
                              "echo status=$? > status.tmp; stty -g > after; mv status.tmp status; "
                              "printf '%0100d\\n' 0; exec sleep 600";
  // Quoted twice because two shells read it: the one popen starts, then the one tmux starts.
  tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       shellQuote("sh -c " + shellQuote(wrapper)));
}

TmuxPane::~TmuxPane() {
  tmux("kill-server");
}

std::string TmuxPane::tmux(const std::string& arguments) const {
  // A UTF-8 client so that glyphs come back as they are shown.
  return runCommand("env LC_ALL=C.UTF-8 tmux -u -L " + server_ + " -f /dev/null " + arguments +
                    " 2>/dev/null");
}

std::pair<int, int> TmuxPane::cursor() const {
  std::istringstream in(tmux("display-message -p '#{cursor_y} #{cursor_x}'"));
  int row = -1;
  int column = -1;
  in >> row >> column;
  // tmux counts from 0 and callers from 1, so "4 9" gives {5, 10}; no answer leaves both at -1 and
  // gives {0, 0}, which is no cell.
  return {row + 1, column + 1};
}

bool TmuxPane::waitForCursor(int row, int column) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (cursor() == std::make_pair(row, column)) return true;
    sleepBriefly();
  }
  return false;
}

std::vector<std::string> TmuxPane::screen(bool joinWrapped) const {
  std::vector<std::string> rows;
  std::istringstream in(tmux(joinWrapped ? "capture-pane -p -J" : "capture-pane -p"));
  std::string line;
  while (std::getline(in, line)) {
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // empty.
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

std::vector<std::string> TmuxPane::waitForScreen(
    const std::function<bool(const std::vector<std::string>&)>& ready, bool& met,
    std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    std::vector<std::string> rows = screen();
    met = ready(rows);
    // The deadline is tested after the screen, so ready sees at least one capture, and the rows
    // returned are the ones it judged last.
    if (met || std::chrono::steady_clock::now() >= end) return rows;
    sleepBriefly();
  }
}

bool TmuxPane::waitForRow(const std::string& row) const {
  bool met = false;
  waitForScreen(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& r : rows) {
          if (r == row) return true;
        }
        return false;
      },
      met);
  return met;
}

// With -l tmux sends the characters as they are, so "Enter" types five letters; press leaves -l
// out and gets the key.
void TmuxPane::type(const std::string& text) const { tmux("send-keys -l " + shellQuote(text)); }

void TmuxPane::press(const std::string& keyName) const { tmux("send-keys " + shellQuote(keyName)); }

void TmuxPane::resize(int columns, int rows) const {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxPane::terminalDevice() const {
  std::string device = tmux("display-message -p '#{pane_tty}'");
  while (!device.empty() && device.back() == '\n') device.pop_back();
  return device;
}

void TmuxPane::signalProgram(const std::string& signal) const {
  const std::string pid = waitForFile("pid");
  runCommand("kill -" + signal + " " + std::to_string(std::atol(pid.c_str())));
}

std::string TmuxPane::readFile(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TmuxPane::waitForFile(const std::string& name) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (::access((dir_ + "/" + name).c_str(), R_OK) == 0) {
      std::string text = readFile(name);
      // The shell creates a file before the command fills it, so an empty one counts as not yet
      // written.
      if (!text.empty()) {
        if (text.back() == '\n') text.pop_back();
        return text;
      }
    }
    sleepBriefly();
  }
  return "";
}

std::string TmuxPane::waitForStatus() const { return waitForFile("status"); }

std::string TmuxPane::typeUntilEnded(const std::string& text) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Repeats the text every 200 ms, so input the program missed or discarded is offered again until
  // the status file appears or ten seconds pass.
  while (::access((dir_ + "/status").c_str(), R_OK) != 0 && std::chrono::steady_clock::now() < end) {
    type(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return waitForStatus();
}

std::string TmuxPane::settingsBefore() const { return waitForFile("before"); }
std::string TmuxPane::settingsAfter() const { return waitForFile("after"); }

}  // namespace talvik
