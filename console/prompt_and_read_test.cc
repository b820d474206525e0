// Prompted answers read from a redirected standard input.
#include "console/console.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using test_support::trimmedRow;

// The rig supplies the console and its fakes. lines.lines holds the answers in reading order, and
// lines.next is the index of the next one to be read.
class PromptAndReadTest : public ::testing::Test, protected test_support::ConsoleRig {};

constexpr std::array kOneDouble{FieldKind::kDouble};
constexpr std::array kOneSingle{FieldKind::kSingle};
constexpr std::array kOneText{FieldKind::kText};
// An answer must have four fields: three numbers, then a text.
constexpr std::array kAngle{FieldKind::kDouble, FieldKind::kDouble, FieldKind::kDouble,
                            FieldKind::kText};

TEST_F(PromptAndReadTest, RedirectedAnswerIsShownAfterPromptThenLineBreak) {
  lines.lines = {"40,30,15,N"};
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("ENTER: ", false, kAngle, values).ok());
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].number, 40.0);
  EXPECT_EQ(values[1].number, 30.0);
  EXPECT_EQ(values[2].number, 15.0);
  EXPECT_EQ(values[3].text, "N");
  EXPECT_EQ(trimmedRow(console, 1), "ENTER: 40,30,15,N");
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(column(), 1);
}

// What the operator (or a script waiting for the prompt) sees each time
// the program begins to wait for a redirected answer: the prompt, and after
// a rejection the whole "Redo from start" too.
TEST_F(PromptAndReadTest, PromptIsShownBeforeEachRedirectedAnswerIsRead) {
  // The comma splits the first answer into two fields where one is asked for, so it is rejected
  // and a second read follows.
  lines.lines = {",", "A"};
  std::vector<std::vector<std::string>> seen;
  // Runs before each read, so it records what the display shows while the program waits, not only
  // the final picture.
  lines.beforeRead = [this, &seen] {
    seen.emplace_back();
    for (int r = 1; r <= 4; ++r) {
      std::string text = display.shown[static_cast<std::size_t>(r - 1)];
      // On a blank row the search gives npos; npos + 1 wraps to 0, and the whole string is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      seen.back().push_back(text);
    }
  };
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("NAME: ", false, kOneText, values).ok());
  // The rejected answer stays on row 1, row 2 is left empty, and the prompt is repeated under the
  // message on row 3.
  const std::vector<std::vector<std::string>> expected = {
      {"NAME:", "", "", ""},
      {"NAME: ,", "", "Redo from start", "NAME:"},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(PromptAndReadTest, QuestionMarkFollowsPrompt) {
  lines.lines = {"x"};
  std::vector<AnswerField> values;
  // The true adds "? " after the prompt; the other tests pass false and see the prompt as given.
  ASSERT_TRUE(console.promptAndRead("NAME", true, kOneText, values).ok());
  EXPECT_EQ(trimmedRow(console, 1), "NAME? x");
}

TEST_F(PromptAndReadTest, RejectedAnswerShowsRedoFromStartAndAsksAgain) {
  // Three fields do not fill the four of kAngle, so the whole answer is asked for again, not just
  // the missing field.
  lines.lines = {"40,30,15", "40,30,15,N"};
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("P: ", false, kAngle, values).ok());
  EXPECT_EQ(trimmedRow(console, 1), "P: 40,30,15");
  EXPECT_EQ(trimmedRow(console, 2), "");
  EXPECT_EQ(trimmedRow(console, 3), "Redo from start");
  EXPECT_EQ(trimmedRow(console, 4), "P: 40,30,15,N");
  EXPECT_EQ(row(), 5);
}

TEST_F(PromptAndReadTest, NumberFailureTextStandsBeforeRedoFromStart) {
  struct Case {
    const char* answer;
    const char* text;
  };
  // 1E39 lies above the largest single, about 3.4E38.
  for (const Case c : {Case{"1E39", "Overflow"}, Case{"1.5%", "Type mismatch"}}) {
    console.clearScreen();
    lines.lines = {c.answer, "2"};
    // The list was replaced, so reading must start at its first answer again; the cleared screen
    // likewise makes the row numbers below hold for both cases.
    lines.next = 0;
    std::vector<AnswerField> values;
    ASSERT_TRUE(console.promptAndRead("", false, kOneSingle, values).ok());
    EXPECT_EQ(trimmedRow(console, 1), c.answer);
    EXPECT_EQ(trimmedRow(console, 2), "");
    EXPECT_EQ(trimmedRow(console, 3), c.text);
    EXPECT_EQ(trimmedRow(console, 4), "Redo from start");
    EXPECT_EQ(trimmedRow(console, 5), "2");
    EXPECT_EQ(values[0].number, 2.0);
  }
}

TEST_F(PromptAndReadTest, PromptStartsAtCursorWithoutFitTest) {
  // One cell is left on row 1, so the E goes there and the rest wraps, instead of the whole prompt
  // moving down a row.
  ASSERT_TRUE(console.moveCursor(1, 80).ok());
  lines.lines = {""};
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("ENTER OUTPUT DATA BASE: ", false, kOneText, values).ok());
  EXPECT_EQ(console.screen().cell(1, 80), 'E');
  EXPECT_EQ(trimmedRow(console, 2), "NTER OUTPUT DATA BASE:");
  EXPECT_EQ(values[0].text, "");
}

TEST_F(PromptAndReadTest, AnswerEndingInColumn80IsFollowedByOneLineBreak) {
  // Three prompt columns and 77 digits fill the row, leaving the cursor at column 81. A wrap in
  // addition to the line break would end on row 3.
  lines.lines = {std::string(77, '1')};
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("P: ", false, kOneText, values).ok());
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(column(), 1);
}

TEST_F(PromptAndReadTest, RedirectedAnswerKeepsAtMost255Characters) {
  // The line has 258 characters; the last three are dropped without a rejection.
  lines.lines = {std::string(255, 'a') + "bcd"};
  std::vector<AnswerField> values;
  ASSERT_TRUE(console.promptAndRead("", false, kOneText, values).ok());
  EXPECT_EQ(values[0].text, std::string(255, 'a'));
}

TEST_F(PromptAndReadTest, EndOfRedirectedInputIsFailure62) {
  // Two values for one field are rejected, and the retry finds no further line: the failure ends
  // what would otherwise be an endless repeat.
  lines.lines = {"1,2"};
  std::vector<AnswerField> values;
  EXPECT_EQ(console.promptAndRead("", false, kOneDouble, values), failures::kInputPastEnd);
}

TEST_F(PromptAndReadTest, PendingBreakRequestEndsTheAnswer) {
  lines.lines = {"1"};
  keyboard.breakPending = true;
  std::vector<AnswerField> values;
  EXPECT_EQ(console.promptAndRead("", false, kOneDouble, values), failures::kBreakRequest);
  // The waiting answer was not taken, so the break is noticed before a line is read.
  EXPECT_EQ(lines.next, 0u);
}

}  // namespace
}  // namespace talvik
