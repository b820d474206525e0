// The built program on a real pseudo-terminal of 80 x 25 (tmux): what the
// operator sees, at its rows and columns.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/e2e/program_run.h"
#include "tests/e2e/tmux_session.h"

namespace talvik::e2e {
namespace {

std::string at(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

bool startUpScreenComplete(const PaneRows& rows) {
  return paneRow(rows, 20).find("accuracy, or proper execution") != std::string::npos;
}

// Pane rows come without trailing blanks, so the expected text loses them too.
bool rowIs(const PaneRows& rows, int row, std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return paneRow(rows, row) == text;
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // The shell reports the exit status and keeps the pane open to be read.
    session_ = std::make_unique<TmuxSession>(
        dir_.path(), std::string("'") + TALVIK_PROGRAM + "'; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(session_->started());
  }

  // Waits for the name prompt on row `row`, with `typed` after it.
  void expectNamePrompt(int row, const std::string& typed = "") {
    PaneRows rows;
    EXPECT_TRUE(session_->waitFor(
        [&](const PaneRows& r) { return rowIs(r, row, "ENTER OUTPUT DATA BASE: " + typed); }, rows))
        << paneRow(rows, row);
  }

  void expectExit(int status) {
    PaneRows rows;
    const std::string line = "EXIT=" + std::to_string(status);
    EXPECT_TRUE(session_->waitFor(
        [&](const PaneRows& r) {
          for (const std::string& row : r) {
            if (row.find(line) != std::string::npos) return true;
          }
          return false;
        },
        rows));
  }

  TempDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalRunTest, StartUpScreenStandsAtItsRowsAndColumns) {
  PaneRows rows;
  ASSERT_TRUE(session_->waitFor(startUpScreenComplete, rows));
  EXPECT_EQ(paneRow(rows, 6), at(29, "  T  A  L  V  I  K"));
  EXPECT_EQ(paneRow(rows, 8), at(29, "    Version 1.00"));
  EXPECT_EQ(paneRow(rows, 10), at(29, "     TR 52-417"));
  EXPECT_EQ(paneRow(rows, 12), at(23, "Latitude/longitude graticule builder"));
  EXPECT_EQ(paneRow(rows, 13), at(29, " for segment data bases"));
  EXPECT_EQ(paneRow(rows, 16), at(29, "     DISCLAIMER"));
  EXPECT_EQ(paneRow(rows, 18),
            at(10, "Although program tests have been made, no guarantee (expressed"));
  EXPECT_EQ(paneRow(rows, 19),
            at(10, "or implied) is made by the author regarding program correctness,"));
  EXPECT_EQ(paneRow(rows, 20), at(10, "accuracy, or proper execution on all computer systems."));
  for (int blank : {1, 2, 3, 4, 5, 7, 9, 11, 14, 15, 17, 21, 22, 23, 24, 25}) {
    EXPECT_EQ(paneRow(rows, blank), "") << "row " << blank;
  }

  // After the pause the screen is cleared and the name prompt stands at row 1.
  expectNamePrompt(1);
  rows = session_->capture();
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(paneRow(rows, row), "") << "row " << row;
  session_->press("Enter");
  // The shell goes on below the program's last line; the screen stays as it was.
  EXPECT_TRUE(session_->waitFor([](const PaneRows& r) { return rowIs(r, 2, "EXIT=0"); }, rows))
      << paneRow(rows, 1) << "\n" << paneRow(rows, 2);
  EXPECT_EQ(paneRow(rows, 1), "ENTER OUTPUT DATA BASE:");
}

TEST_F(TerminalRunTest, KeyEndsThePauseAndIsTheFirstKeyOfTheName) {
  PaneRows rows;
  ASSERT_TRUE(session_->waitFor(startUpScreenComplete, rows));
  const auto pressed = std::chrono::steady_clock::now();
  session_->type("G");
  expectNamePrompt(1, "G");
  // The pause lasts about two seconds; the key cut it short.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1500));
  session_->type("RID1");
  session_->press("Enter");
  EXPECT_TRUE(session_->waitFor(
      [](const PaneRows& r) { return rowIs(r, 2, "ENTER TITLE FOR OUTPUT DATA BASE:"); }, rows))
      << paneRow(rows, 1) << "\n" << paneRow(rows, 2);
  EXPECT_EQ(paneRow(rows, 1), "ENTER OUTPUT DATA BASE: GRID1");
}

TEST_F(TerminalRunTest, RetryMessageFillsColumns1To79AndTheNamePromptStartsInColumn80) {
  expectNamePrompt(1);
  session_->type("NODIR/GRID1");
  session_->press("Enter");
  PaneRows rows;
  const std::string message = "AN ERROR " + std::string(5, ' ') + " 76 " + std::string(10, ' ') +
                              " HAS OCCURRED(SEE ORELAN MANUAL" + "HIT ANY KEY TO RETRY";
  ASSERT_EQ(message.size(), 79U);
  EXPECT_TRUE(session_->waitFor([&](const PaneRows& r) { return rowIs(r, 2, message); }, rows))
      << paneRow(rows, 2);
  EXPECT_EQ(paneRow(rows, 3), "");

  session_->type("x");  // any key; it is not shown
  EXPECT_TRUE(session_->waitFor([&](const PaneRows& r) { return rowIs(r, 2, message + "E"); },
                                rows))
      << paneRow(rows, 2);
  EXPECT_TRUE(session_->waitFor(
      [](const PaneRows& r) { return rowIs(r, 3, "NTER OUTPUT DATA BASE:"); }, rows))
      << paneRow(rows, 3);
  session_->press("Enter");
  expectExit(0);
  EXPECT_FALSE(dir_.exists("GRID1.NDX"));
}

}  // namespace
}  // namespace talvik::e2e
