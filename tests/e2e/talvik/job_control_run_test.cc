// The built program under a job-control shell on a real pseudo-terminal of
// 80 x 25 (tmux): stopped with kill -TSTP and brought back with fg, and the
// terminal resized under it. What the stop leaves and what the program
// shows again is read from the pane, never from the bytes it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/example_data_base.h"
#include "tests/support/tmux_pane.h"

namespace talvik::e2e {
namespace {

using Rows = std::vector<std::string>;

// An interactive shell without line editing, whose prompt is "$"; the
// wrapper runs it in its background, so it reads the terminal by name.
const std::string kShell =
    "env PS1='$ ' bash --norc --noprofile --noediting -i </dev/tty";

// The first 25 rows of a screen (rows come without trailing blanks).
Rows first25(Rows rows) {
  rows.resize(25);
  return rows;
}

class JobControlRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available() || runCommand("command -v bash").empty()) {
      GTEST_SKIP() << "tmux or bash is not installed";
    }
    pane_ = std::make_unique<TmuxPane>(kShell);
    ASSERT_TRUE(pane_->waitForRow("$"));
  }

  // Waits until the first 25 rows are `expected`.
  bool waitForScreen(const Rows& expected) const {
    bool met = false;
    last_ = pane_->waitForScreen([&](const Rows& rows) { return first25(rows) == expected; }, met);
    return met;
  }

  // Waits until some row holds `text`; joined rows when `joinWrapped`.
  bool waitForText(const std::string& text, bool joinWrapped = false) const {
    bool met = false;
    last_ = pane_->waitForScreen(
        [&](const Rows& rows) {
          for (const std::string& row : joinWrapped ? pane_->screen(true) : rows) {
            if (row.find(text) != std::string::npos) return true;
          }
          return false;
        },
        met);
    return met;
  }

  // The program's process: the one child of the shell.
  std::string programPid() const {
    const std::string shell = runCommand("cat " + pane_->directory() + "/pid");
    const long pid = std::atol(shell.c_str());
    return std::to_string(std::atol(
        runCommand("cat /proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                   "/children")
            .c_str()));
  }

  void stopProgram() const {
    runCommand("kill -TSTP " + programPid());
    ASSERT_TRUE(waitForText("Stopped")) << dump();
  }

  void resumeProgram() const {
    pane_->type("fg");
    pane_->press("Enter");
  }

  std::string dump() const {
    std::string text;
    for (const std::string& row : last_) text += "[" + row + "]\n";
    return text;
  }

  std::unique_ptr<TmuxPane> pane_;
  mutable Rows last_;
};

TEST_F(JobControlRunTest, StopGivesTheTerminalBackAndResumingRedrawsTheWholeScreen) {
  pane_->type(std::string("'") + TALVIK_PROGRAM + "'");
  pane_->press("Enter");
  const char* const answers[] = {"GRID1", "T", "12"};  // to the first three prompts
  Rows shown(25);
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    if (i > 0) pane_->press("Enter");
    shown[i] = example::kPrompts[i] + answers[i];
    std::string prompt = example::kPrompts[i];
    prompt.pop_back();  // rows come without trailing blanks
    ASSERT_TRUE(waitForText(prompt)) << dump();
    pane_->type(answers[i]);
  }
  ASSERT_TRUE(waitForScreen(shown)) << dump();

  // Stopped: the shell has the terminal in the state it gave it, autowrap
  // included (a line of 100 characters takes two rows).
  stopProgram();
  pane_->type("printf '%0100d\\n' 0");
  pane_->press("Enter");
  bool wrapped = false;
  last_ = pane_->waitForScreen(
      [](const Rows& rows) {
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
          if (rows[i] == std::string(80, '0') && rows[i + 1] == std::string(20, '0')) return true;
        }
        return false;
      },
      wrapped);
  EXPECT_TRUE(wrapped) << dump();

  // Resumed: raw mode again (Esc erases the answer instead of being echoed
  // by the terminal), and every row as the screen model holds it.
  resumeProgram();
  EXPECT_TRUE(waitForScreen(shown)) << dump();
  pane_->press("Escape");
  shown[2] = "ENTER CODE FOR OUTPUT SEGMENTS:";
  EXPECT_TRUE(waitForScreen(shown)) << dump();
  pane_->type("7");  // only now: Esc and 7 in one burst are Alt-7
  shown[2] += " 7";
  EXPECT_TRUE(waitForScreen(shown)) << dump();

  // Resized: the same screen again after the terminal was wiped.
  runCommand("printf '\\033[H\\033[2J' > " + pane_->terminalDevice());
  pane_->resize(90, 30);
  EXPECT_TRUE(waitForScreen(shown)) << dump();

  // Resumed in a terminal too small for the screen: the size message, and
  // the screen once the terminal is large enough again.
  stopProgram();
  pane_->resize(60, 20);
  resumeProgram();
  EXPECT_TRUE(waitForText("talvik needs a terminal of at least 80 columns and 24 rows; this one "
                          "has 60 x 20.",
                          true))
      << dump();
  pane_->resize(80, 25);
  EXPECT_TRUE(waitForScreen(shown)) << dump();
}

}  // namespace
}  // namespace talvik::e2e
