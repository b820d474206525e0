// The console demo on a real pseudo-terminal, read back through tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux_pane.h"

namespace talvik {
namespace {

const std::string kDemo = TALVIK_CONSOLE_DEMO;
const std::string kOnTerminal = kDemo + " </dev/tty";
const std::string kHeading = std::string(28, ' ') + "TALVIK CONSOLE DEMO";
const std::string kHitAnyKey = "Hit any key to return to system";

using Rows = std::vector<std::string>;

// The index of the first row equal to `row`, or -1.
int rowIndex(const Rows& rows, const std::string& row) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == row) return static_cast<int>(i);
  }
  return -1;
}

// True when `block` stands on consecutive rows of `rows`.
bool hasBlock(const Rows& rows, const Rows& block) {
  for (std::size_t i = 0; i + block.size() <= rows.size(); ++i) {
    if (std::equal(block.begin(), block.end(), rows.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

std::string dump(const Rows& rows) {
  std::string out = "\n--- screen ---\n";
  for (const std::string& r : rows) out += "|" + r + "\n";
  return out;
}

Rows waitForBlock(const TmuxPane& pane, const Rows& block, bool& met) {
  return pane.waitForScreen([&](const Rows& rows) { return hasBlock(rows, block); }, met);
}

class ConsoleDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // The terminal was given back: same settings, autowrap on again (the
  // wrapper's line of 100 characters wraps after column 80).
  void expectTerminalRestored(const TmuxPane& pane) {
    EXPECT_FALSE(pane.settingsBefore().empty());
    EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
    bool met = false;
    const Rows rows = waitForBlock(pane, {std::string(80, '0'), std::string(20, '0')}, met);
    EXPECT_TRUE(met) << "autowrap not restored" << dump(rows);
  }
};

TEST_F(ConsoleDemoTest, EditsAnAnswerWithOverwriteInsertArrowsAndBackspace) {
  TmuxPane pane(kOnTerminal);
  ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
  pane.type("125");  // the first key ends the pause and is the answer's first
  ASSERT_TRUE(pane.waitForRow("ENTER A NUMBER: 125")) << dump(pane.screen());
  pane.press("Home");
  pane.type("9");  // overwrite mode: 925
  pane.press("End");
  pane.press("Left");
  pane.press("Insert");
  pane.type("0");  // insert mode: 9205
  ASSERT_TRUE(pane.waitForRow("ENTER A NUMBER: 9205")) << dump(pane.screen());
  pane.press("Home");
  pane.press("Delete");  // 205
  pane.press("End");
  pane.press("BSpace");  // 20
  pane.type("7");
  ASSERT_TRUE(pane.waitForRow("ENTER A NUMBER: 207")) << dump(pane.screen());
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForRow("YOU ENTERED 207")) << dump(pane.screen());
  pane.type("hi");
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForRow("TEXT [hi]")) << dump(pane.screen());
  EXPECT_EQ(pane.waitForStatus(), "status=0");
  expectTerminalRestored(pane);
}

TEST_F(ConsoleDemoTest, RejectedAnswersAreFollowedByAnEmptyLineAndRedoFromStart) {
  TmuxPane pane(kOnTerminal);
  ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
  pane.type("abc");
  pane.press("Enter");
  pane.type("1e39");
  pane.press("Enter");
  bool met = false;
  Rows rows = waitForBlock(pane,
                           {"ENTER A NUMBER: abc", "", "Redo from start", "ENTER A NUMBER: 1e39", "",
                            "Overflow", "Redo from start", "ENTER A NUMBER:"},
                           met);
  ASSERT_TRUE(met) << dump(rows);
  pane.type("5");
  pane.press("Enter");
  pane.press("Enter");
  rows = waitForBlock(pane, {"ENTER A NUMBER: 5", "YOU ENTERED 5", "ENTER A TEXT:", "TEXT []"}, met);
  EXPECT_TRUE(met) << dump(rows);
  EXPECT_EQ(pane.waitForStatus(), "status=0");
}

// Rejected answers fill the text area until it scrolls: the scroll moves
// rows 1 to 24 only, and row 25 stays blank.
TEST_F(ConsoleDemoTest, TheTextAreaScrollsAndRow25StaysBlank) {
  TmuxPane pane(kOnTerminal);
  ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
  for (int i = 0; i < 7; ++i) {
    pane.type("a");
    pane.press("Enter");
  }
  bool met = false;
  const Rows rows = pane.waitForScreen(
      [](const Rows& r) { return r.size() == 25 && r[0] == kHeading && r[23] == "ENTER A NUMBER:"; },
      met);
  ASSERT_TRUE(met) << dump(rows);
  EXPECT_EQ(rows[20], "ENTER A NUMBER: a");
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[22], "Redo from start");
  EXPECT_EQ(rows[24], "");
  EXPECT_TRUE(pane.waitForCursor(24, 17));
}

struct BreakCase {
  const char* name;
  const char* key;     // a key to press, or null
  const char* signal;  // a signal to send, or null
  const char* breakRow;
};

// Ctrl-C typed into the answer moves the cursor to its end first; a
// Ctrl-Break (Ctrl-\ or SIGINT) leaves it where it stands, after the 1.
TEST_F(ConsoleDemoTest, BreakRequestsEndWithTheBreakReportAndAKeyWait) {
  const BreakCase cases[] = {
      {"Ctrl-C typed", "C-c", nullptr, "ENTER A NUMBER: 12*Break*"},
      {"Ctrl-backslash", "C-\\", nullptr, "ENTER A NUMBER: 1*Break*"},
      {"SIGINT", nullptr, "INT", "ENTER A NUMBER: 1*Break*"},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxPane pane(kOnTerminal);
    ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
    pane.type("12");
    pane.press("Left");
    ASSERT_TRUE(pane.waitForCursor(8, 18)) << dump(pane.screen());
    if (c.key != nullptr) pane.press(c.key);
    if (c.signal != nullptr) pane.signalProgram(c.signal);
    bool met = false;
    const Rows rows = waitForBlock(pane, {c.breakRow, kHitAnyKey}, met);
    ASSERT_TRUE(met) << dump(rows);
    EXPECT_EQ(pane.typeUntilEnded("x"), "status=130");
    expectTerminalRestored(pane);
  }
}

TEST_F(ConsoleDemoTest, CharactersTypedAreShownAsTheirGlyphs) {
  TmuxPane pane(kOnTerminal);
  ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
  pane.type("1");
  pane.press("C-a");
  pane.press("Tab");
  pane.press("C-z");
  pane.press("M-x");  // Alt with a letter is no character and erases nothing
  pane.type("é");     // one key, shown as typed
  EXPECT_TRUE(pane.waitForRow("ENTER A NUMBER: 1☺○→é")) << dump(pane.screen());
  pane.press("C-c");
  EXPECT_TRUE(pane.waitForRow(kHitAnyKey)) << dump(pane.screen());
  EXPECT_EQ(pane.typeUntilEnded("x"), "status=130");
}

struct SignalCase {
  const char* signal;
  const char* status;
};

TEST_F(ConsoleDemoTest, EndingSignalsRestoreTheTerminalAndEndByTheSignal) {
  const SignalCase cases[] = {
      {"TERM", "status=143"},
      {"HUP", "status=129"},
#ifndef TALVIK_SANITIZED  // the sanitizer reports a fault itself and exits with 1
      {"SEGV", "status=139"},
#endif
      {"ABRT", "status=134"},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.signal);
    TmuxPane pane(kOnTerminal);
    ASSERT_TRUE(pane.waitForRow(kHeading)) << dump(pane.screen());
    pane.type("4");
    ASSERT_TRUE(pane.waitForRow("ENTER A NUMBER: 4")) << dump(pane.screen());
    pane.signalProgram(c.signal);
    EXPECT_EQ(pane.waitForStatus(), c.status);
    expectTerminalRestored(pane);
  }
}

TEST_F(ConsoleDemoTest, RedirectedInputEndsWithTheFatalReportAndNoKeyWait) {
  TmuxPane pane("printf '5\\n' | " + kDemo);
  bool met = false;
  const Rows rows = waitForBlock(
      pane,
      {"ENTER A NUMBER: 5", "YOU ENTERED 5", "ENTER A TEXT:",
       "Input past end of file in line 500 of module TALVIK   at address 0D3E:0042"},
      met);
  ASSERT_TRUE(met) << dump(rows);
  EXPECT_EQ(pane.waitForStatus(), "status=62");
  EXPECT_EQ(rowIndex(pane.screen(), kHitAnyKey), -1);
  expectTerminalRestored(pane);
}

TEST_F(ConsoleDemoTest, TooSmallATerminalIsRefusedWithAMessage) {
  TmuxPane pane(kOnTerminal, 60, 20);
  EXPECT_EQ(pane.waitForStatus(), "status=1");
  const Rows rows = pane.screen(true);
  EXPECT_NE(rowIndex(rows, "talvik needs a terminal of at least 80 columns and 24 rows; this one "
                           "has 60 x 20."),
            -1)
      << dump(rows);
  EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
}

// Standard output redirected: the transcript file holds the dialogue as
// plain text, laid out like the screen, without a single control code.
TEST_F(ConsoleDemoTest, RedirectedOutputIsAPlainTranscript) {
  TmuxPane pane(kOnTerminal + " > transcript.txt");
  const std::string path = pane.directory() + "/transcript.txt";
  const auto transcript = [&] {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Keys typed before the program has set up its terminal would be echoed
  // and line-edited by the terminal itself.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (transcript().find("TALVIK CONSOLE DEMO") == std::string::npos &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  pane.type("3");
  pane.press("Enter");
  pane.type("a");
  pane.press("C-a");
  pane.press("Enter");
  EXPECT_EQ(pane.waitForStatus(), "status=0");
  expectTerminalRestored(pane);
  EXPECT_EQ(transcript(), std::string(5, '\n') + kHeading + "\n\n" + "ENTER A NUMBER: 3\n" +
                              "YOU ENTERED 3\n" + "ENTER A TEXT: a☺\n" + "TEXT [a☺]\n");
}

}  // namespace
}  // namespace talvik
