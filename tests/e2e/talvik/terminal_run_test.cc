// The built program on a real pseudo-terminal of 80 x 25 (tmux): what the
// operator sees, at its rows and columns, and the terminal given back as it
// was found.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/example_data_base.h"
#include "tests/support/expected_retry_message.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_pane.h"

namespace talvik::e2e {
namespace {

using Rows = std::vector<std::string>;

// The wrapper runs the program in its background, so it reads the terminal
// by name.
const std::string kOnTerminal = std::string("'") + TALVIK_PROGRAM + "' </dev/tty";

std::string at(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

// Row `row` (1-based) of the pane, or "" when it is not there.
std::string rowOf(const Rows& rows, int row) {
  const auto index = static_cast<std::size_t>(row - 1);
  return index < rows.size() ? rows[index] : std::string();
}

bool startUpScreenComplete(const Rows& rows) {
  return rowOf(rows, 20).find("accuracy, or proper execution") != std::string::npos;
}

// Pane rows come without trailing blanks, so the expected text loses them too.
bool rowIs(const Rows& rows, int row, std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return rowOf(rows, row) == text;
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<TmuxPane>(kOnTerminal);
  }

  // Waits until row `row` shows `text`; `rows` receives the last screen.
  bool waitForRowAt(int row, const std::string& text, Rows& rows) const {
    bool met = false;
    rows = pane_->waitForScreen([&](const Rows& r) { return rowIs(r, row, text); }, met);
    return met;
  }

  // Waits for the name prompt on row `row`, with `typed` after it.
  void expectNamePrompt(int row, const std::string& typed = "") const {
    Rows rows;
    EXPECT_TRUE(waitForRowAt(row, "ENTER OUTPUT DATA BASE: " + typed, rows)) << rowOf(rows, row);
  }

  // After the program has ended: the terminal settings are as it found them.
  void expectTerminalRestored() const {
    EXPECT_FALSE(pane_->settingsBefore().empty());
    EXPECT_EQ(pane_->settingsAfter(), pane_->settingsBefore());
  }

  bool created(const std::string& name) const {
    return std::filesystem::exists(pane_->directory() + "/" + name);
  }

  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalRunTest, StartUpScreenStandsAtItsRowsAndColumns) {
  bool met = false;
  Rows rows = pane_->waitForScreen(startUpScreenComplete, met);
  ASSERT_TRUE(met);
  EXPECT_EQ(rowOf(rows, 6), at(29, "  T  A  L  V  I  K"));
  EXPECT_EQ(rowOf(rows, 8), at(29, "    Version 1.00"));
  EXPECT_EQ(rowOf(rows, 10), at(29, "     TR 52-417"));
  EXPECT_EQ(rowOf(rows, 12), at(23, "Latitude/longitude graticule builder"));
  EXPECT_EQ(rowOf(rows, 13), at(29, " for segment data bases"));
  EXPECT_EQ(rowOf(rows, 16), at(29, "     DISCLAIMER"));
  EXPECT_EQ(rowOf(rows, 18),
            at(10, "Although program tests have been made, no guarantee (expressed"));
  EXPECT_EQ(rowOf(rows, 19),
            at(10, "or implied) is made by the author regarding program correctness,"));
  EXPECT_EQ(rowOf(rows, 20), at(10, "accuracy, or proper execution on all computer systems."));
  for (int blank : {1, 2, 3, 4, 5, 7, 9, 11, 14, 15, 17, 21, 22, 23, 24, 25}) {
    EXPECT_EQ(rowOf(rows, blank), "") << "row " << blank;
  }

  // After the pause the screen is cleared and the name prompt stands at row 1.
  expectNamePrompt(1);
  rows = pane_->screen();
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(rowOf(rows, row), "") << "row " << row;
  pane_->press("Enter");
  // The shell goes on directly below the program's last line: the wrapper's
  // line of 100 characters starts on row 2 and wraps onto row 3. The screen
  // above stays as it was.
  EXPECT_TRUE(waitForRowAt(3, std::string(20, '0'), rows))
      << rowOf(rows, 1) << "\n" << rowOf(rows, 2) << "\n" << rowOf(rows, 3);
  EXPECT_EQ(rowOf(rows, 2), std::string(80, '0'));
  EXPECT_EQ(rowOf(rows, 1), "ENTER OUTPUT DATA BASE:");
  EXPECT_EQ(pane_->waitForStatus(), "status=0");
  expectTerminalRestored();
}

// That the key cuts the pause short is timed by TerminalPauseTest.
TEST_F(TerminalRunTest, KeyEndsThePauseAndIsTheFirstKeyOfTheName) {
  bool met = false;
  pane_->waitForScreen(startUpScreenComplete, met);
  ASSERT_TRUE(met);
  pane_->type("G");
  expectNamePrompt(1, "G");
  pane_->type("RID1");
  pane_->press("Enter");
  Rows rows;
  EXPECT_TRUE(waitForRowAt(2, "ENTER TITLE FOR OUTPUT DATA BASE:", rows))
      << rowOf(rows, 1) << "\n" << rowOf(rows, 2);
  EXPECT_EQ(rowOf(rows, 1), "ENTER OUTPUT DATA BASE: GRID1");

  // A break request typed into the title ends the run after a key.
  pane_->press("C-c");
  EXPECT_EQ(pane_->typeUntilEnded("x"), "status=130");
  expectTerminalRestored();
  EXPECT_FALSE(created("GRID1.NDX"));
}

TEST_F(TerminalRunTest, RetryMessageFillsColumns1To79AndTheNamePromptStartsInColumn80) {
  expectNamePrompt(1);
  pane_->type("NODIR/GRID1");
  pane_->press("Enter");
  Rows rows;
  const std::string message = example::retryMessage(76);
  ASSERT_EQ(message.size(), 79U);
  EXPECT_TRUE(waitForRowAt(2, message, rows)) << rowOf(rows, 2);
  EXPECT_EQ(rowOf(rows, 3), "");

  pane_->type("x");  // any key; it is not shown
  EXPECT_TRUE(waitForRowAt(2, message + "E", rows)) << rowOf(rows, 2);
  EXPECT_TRUE(waitForRowAt(3, "NTER OUTPUT DATA BASE:", rows)) << rowOf(rows, 3);
  pane_->press("Enter");
  EXPECT_EQ(pane_->waitForStatus(), "status=0");
  expectTerminalRestored();
  EXPECT_FALSE(created("GRID1.NDX"));
}

// The start-up pause: 36 ticks of the 18.2 Hz timer. It is timed from the
// program's start, which the shell notes just before it runs the program:
// the pause begins after that, so a pause that runs out ends no sooner than
// this after the start, however busy the machine.
constexpr std::chrono::nanoseconds kPause{1'977'314'441};

// The program on the terminal, the times of its start and of its end (ns of
// the real-time clock) noted in the files "started" and "ended".
const std::string kTimedOnTerminal = std::string(
    "sh -c 'date +%s%N >started; \"$0\" </dev/tty; s=$?; date +%s%N >ended; exit $s' '") +
    TALVIK_PROGRAM + "'";

std::chrono::nanoseconds now() {
  return std::chrono::system_clock::now().time_since_epoch();
}

// The time noted in the pane's file `name`, 0 when there is none.
std::chrono::nanoseconds notedTime(const TmuxPane& pane, const std::string& name) {
  return std::chrono::nanoseconds(std::atoll(readText(pane.directory() + "/" + name).c_str()));
}

TEST(TerminalPauseTest, TheNamePromptComesAfterThePauseFromTheProgramsStart) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane(kTimedOnTerminal);
  ASSERT_TRUE(pane.waitForRow("ENTER OUTPUT DATA BASE:"));
  const std::chrono::nanoseconds seen = now();
  pane.press("Enter");
  ASSERT_EQ(pane.waitForStatus(), "status=0");
  const std::chrono::nanoseconds started = notedTime(pane, "started");
  ASSERT_GT(started.count(), 0);
  EXPECT_GE(seen - started, kPause);
}

// Enter pressed during the pause ends it at once: an empty name, and the
// program ends before the pause would have run out. The key goes a moment
// after the start-up screen is seen, so that the pause has begun (keys typed
// before it are type-ahead and do not end it); a run in which the machine
// was too busy to press it well within the pause proves nothing and is made
// again.
TEST(TerminalPauseTest, AKeyEndsThePauseBeforeItRunsOut) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  constexpr std::chrono::milliseconds kInTime{1200};
  std::chrono::nanoseconds latestKey{0};
  for (int attempt = 0; attempt < 3; ++attempt) {
    TmuxPane pane(kTimedOnTerminal);
    bool met = false;
    pane.waitForScreen(startUpScreenComplete, met);
    ASSERT_TRUE(met);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::chrono::nanoseconds pressed = now();
    pane.press("Enter");
    ASSERT_EQ(pane.waitForStatus(), "status=0");
    const std::chrono::nanoseconds started = notedTime(pane, "started");
    const std::chrono::nanoseconds ended = notedTime(pane, "ended");
    ASSERT_GT(started.count(), 0);
    latestKey = pressed - started;
    if (latestKey >= kInTime) continue;
    EXPECT_GE(ended, pressed);
    EXPECT_LT(ended - started, kPause)
        << "the key went " << latestKey.count() / 1000000 << " ms after the start";
    return;
  }
  GTEST_SKIP() << "the machine was too busy to press a key within " << kInTime.count()
               << " ms of the program's start in three runs (the last "
               << latestKey.count() / 1000000 << " ms)";
}

// A name with a letter beyond ASCII, typed at a UTF-8 terminal and given in
// a redirected file in the same locale, names the same files, in UTF-8 (the
// letters a-z alone upper-cased), and the two data bases are the same bytes.
TEST(TerminalNameTest, TheSameNameTypedOrReadNamesTheSameFiles) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  std::vector<std::string> answers = example::kTypicalAnswers;
  answers[0] = "caf\xC3\xA9";
  answers[1] = "Caf\xC3\xA9 \xC2\xB0";
  TmuxPane pane(std::string("LC_ALL=C.UTF-8 '") + TALVIK_PROGRAM + "' </dev/tty");
  for (std::size_t row = 1; row <= answers.size(); ++row) {
    const std::string& prompt = example::kPrompts[row - 1];
    const std::string& answer = answers[row - 1];
    const int at = static_cast<int>(row);
    bool met = false;
    Rows rows = pane.waitForScreen([&](const Rows& r) { return rowIs(r, at, prompt); }, met);
    ASSERT_TRUE(met) << rowOf(rows, at);
    pane.type(answer);
    pane.press("Enter");
    // Shown as typed.
    rows = pane.waitForScreen([&](const Rows& r) { return rowIs(r, at, prompt + answer); }, met);
    EXPECT_TRUE(met) << rowOf(rows, at);
  }
  ASSERT_EQ(pane.waitForStatus(), "status=0");

  std::string text;
  for (const std::string& answer : answers) text += answer + "\n";
  TempDir read;
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const RunResult run = runProgram({.workingDir = read.path(), .input = text});
  ::unsetenv("LC_ALL");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The transcript shows the name as typed too.
  EXPECT_NE(run.output.find("ENTER OUTPUT DATA BASE: caf\xC3\xA9\n"), std::string::npos)
      << run.output;

  for (const char* file : {"CAF\xC3\xA9.NDX", "CAF\xC3\xA9.LSF"}) {
    const std::string typed = pane.directory() + "/" + file;
    ASSERT_TRUE(std::filesystem::exists(typed)) << file;
    ASSERT_TRUE(read.exists(file)) << file;
    EXPECT_EQ(readText(typed), readText(read.file(file))) << file;
  }
  // The title is the console's text: "Caf\x82 \xF8" either way.
  EXPECT_EQ(readText(read.file("CAF\xC3\xA9.LSF")).substr(0, 16), "Caf\x82 \xF8          ");
}

}  // namespace
}  // namespace talvik::e2e
