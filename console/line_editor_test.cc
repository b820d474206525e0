/*
 * Drives the line editor through Console::promptAndRead with scripted keys, and positionOf
 * directly. A test queues the keys of a whole answer, lets the console read them, and then checks
 * the returned code, the answer text, the cursor and the rows on the screen. Some tests also
 * compare the console's screen with the fake display, to find cells that were changed but not
 * drawn.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using test_support::ScriptedKeyboard;
using test_support::trimmedRow;

constexpr std::array kOneText{FieldKind::kText};

// Answers typed at the keyboard: the console has no redirected input.
class LineEditorTest : public ::testing::Test {
 protected:
  // Replaces any keys left in the queue and clears the old values, so that several answers can be
  // read in one test. The keys must end the answer with Enter, Ctrl-C or a break.
  FailureCode answer(std::string_view prompt, std::vector<int> keys) {
    keyboard.typeAhead.assign(keys.begin(), keys.end());
    values.clear();
    return console.promptAndRead(prompt, false, kOneText, values);
  }
  // After a break there may be no value to index, so a marker text is returned instead.
  std::string text() const { return values.empty() ? "<none>" : values[0].text; }
  void expectDisplayMatches() const {
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(display.row(r), console.screen().rowText(r)) << "row " << r;
    }
  }

  test_support::RecordingDisplay display;
  ScriptedKeyboard keyboard;
  // The console is built from the display and keyboard, so those members have to be declared
  // before it.
  Console console{ConsoleDevices{display, keyboard, nullptr, true}};
  std::vector<AnswerField> values;
};

// Adds Enter unless other closing keys are given; an empty list adds nothing, for callers that
// append their own. Named keys such as kKeyHome lie above 255 and cannot be written in the string,
// so they go in `then`.
std::vector<int> keysOf(std::string_view typed, std::vector<int> then = {kKeyEnter}) {
  std::vector<int> keys(typed.begin(), typed.end());
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Insert mode lasts for one answer: the next answer starts in overwrite mode.
TEST_F(LineEditorTest, EveryAnswerStartsInOverwriteMode) {
  ASSERT_TRUE(answer("", keysOf("abc", {kKeyInsert, kKeyHome, 'X', kKeyEnter})).ok());
  EXPECT_EQ(text(), "Xabc");
  ASSERT_TRUE(answer("", keysOf("abc", {kKeyHome, 'X', kKeyEnter})).ok());
  EXPECT_EQ(text(), "Xbc");
}

TEST_F(LineEditorTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* result;
  };
  // In "overwrite extends at end", Left puts the cursor on 'b', 'X' replaces it and 'Y' is
  // appended, giving "aXY". In the control character case, code 10 is stored as text because only
  // code 13 is Enter.
  const Case cases[] = {
      {"typed", keysOf("abc"), "abc"},
      {"overwrite at start", keysOf("abc", {kKeyHome, 'X', kKeyEnter}), "Xbc"},
      {"overwrite extends at end", keysOf("ab", {kKeyLeft, 'X', 'Y', kKeyEnter}), "aXY"},
      {"insert", keysOf("abc", {kKeyHome, kKeyInsert, 'X', 'Y', kKeyEnter}), "XYabc"},
      {"insert toggled back", keysOf("abc", {kKeyHome, kKeyInsert, 'X', kKeyInsert, 'Y', kKeyEnter}),
       "XYbc"},
      {"backspace 8", keysOf("abc", {kKeyBackspace, kKeyEnter}), "ab"},
      {"backspace 127", keysOf("abc", {kKeyLeft, 127, kKeyEnter}), "ac"},
      {"backspace at start", keysOf("abc", {kKeyHome, kKeyBackspace, kKeyEnter}), "abc"},
      {"delete", keysOf("abc", {kKeyHome, kKeyDelete, kKeyEnter}), "bc"},
      {"delete at end", keysOf("abc", {kKeyDelete, kKeyEnter}), "abc"},
      {"right stops at end", keysOf("ab", {kKeyHome, kKeyRight, kKeyRight, kKeyRight, 'Z', kKeyEnter}),
       "abZ"},
      {"left stops at start", keysOf("ab", {kKeyLeft, kKeyLeft, kKeyLeft, 'Z', kKeyEnter}), "Zb"},
      {"end", keysOf("ab", {kKeyHome, kKeyEnd, 'Z', kKeyEnter}), "abZ"},
      {"escape erases", keysOf("abc", {kKeyEscape, 'd', kKeyEnter}), "d"},
      {"enter mid-answer takes all", keysOf("abc", {kKeyLeft, kKeyLeft, kKeyEnter}), "abc"},
      {"control characters taken", keysOf("a", {'\t', 1, 10, kKeyEnter}), "a\t\x01\n"},
      {"keys without character ignored", keysOf("a", {kKeyUp, kKeyDown, kKeyOther, 'b', kKeyEnter}),
       "ab"},
  };
  for (const Case& c : cases) {
    console.clearScreen();
    ASSERT_TRUE(answer("", c.keys).ok()) << c.name;
    EXPECT_EQ(text(), c.result) << c.name;
    // The editor prints no line break itself; the console adds one after the accepted answer, even
    // when Enter was pressed in mid-answer.
    EXPECT_EQ(console.screen().row(), 2) << c.name;
    EXPECT_EQ(console.screen().column(), 1) << c.name;
  }
}

TEST_F(LineEditorTest, AnswerIsShownAsEdited) {
  ASSERT_TRUE(answer("P: ", keysOf("abcdef", {kKeyHome, kKeyDelete, kKeyDelete, kKeyEnter})).ok());
  // Each Delete shortens the text by one and must blank the cell freed at the end; otherwise the
  // row would read "P: cdefff".
  EXPECT_EQ(trimmedRow(console, 1), "P: cdef");
  expectDisplayMatches();
}

TEST_F(LineEditorTest, At255CharactersFurtherCharactersSoundTheBell) {
  std::vector<int> keys = keysOf(std::string(256, 'a'), {});
  // 'b' overwrites the first character without a bell, as the length stays 255, while 'c' in
  // insert mode would make it longer and is refused.
  keys.insert(keys.end(), {kKeyHome, 'b', kKeyInsert, 'c', kKeyEnter});
  ASSERT_TRUE(answer("", keys).ok());
  EXPECT_EQ(display.bells, 2);  // the 256th character and the insert at full length
  std::string expected(255, 'a');
  expected.front() = 'b';
  EXPECT_EQ(text(), expected);
}

TEST_F(LineEditorTest, CtrlCMovesCursorToEndAndRequestsBreak) {
  EXPECT_EQ(answer("P: ", keysOf("abc", {kKeyHome, kKeyCtrlC})), failures::kBreakRequest);
  EXPECT_EQ(console.screen().row(), 1);
  // The prompt and "abc" fill columns 1 to 6. Home had moved the cursor back to column 4, so 7
  // shows that Ctrl-C took it to the end.
  EXPECT_EQ(console.screen().column(), 7);
}

TEST_F(LineEditorTest, CtrlBreakLeavesCursorWhereItStands) {
  EXPECT_EQ(answer("P: ", keysOf("abc", {kKeyLeft, kKeyLeft, ScriptedKeyboard::kBreakKey})),
            failures::kBreakRequest);
  // The answer starts in column 4; two steps left from its end put the cursor on 'b' in column 5.
  EXPECT_EQ(console.screen().column(), 5);
  EXPECT_TRUE(keyboard.breakRequested());
}

TEST_F(LineEditorTest, CtrlCTypedAheadActsWhenTheAnswerReadsIt) {
  // Here the break is an ordinary key in the queue, so the 'x' before it is still read and shown.
  keyboard.type("x\x03");
  values.clear();
  EXPECT_EQ(console.promptAndRead("", false, kOneText, values), failures::kBreakRequest);
  EXPECT_EQ(trimmedRow(console, 1), "x");
}

TEST_F(LineEditorTest, LongAnswerWrapsAndScrollsPastRow24) {
  ASSERT_TRUE(console.moveCursor(24, 1).ok());
  const std::string typed = std::string(80, 'a') + std::string(20, 'b');
  ASSERT_TRUE(answer("PROMPT: ", keysOf(typed)).ok());
  EXPECT_EQ(text(), typed);
  // The prompt leaves 72 columns on row 24. The wrap scrolls the first row to 23, and the line
  // break after Enter scrolls it on to 22.
  EXPECT_EQ(trimmedRow(console, 22), "PROMPT: " + std::string(72, 'a'));
  EXPECT_EQ(trimmedRow(console, 23), std::string(8, 'a') + std::string(20, 'b'));
  EXPECT_EQ(trimmedRow(console, 24), "");
  EXPECT_EQ(trimmedRow(console, 25), "");
  EXPECT_EQ(console.screen().row(), 24);
  expectDisplayMatches();
}

TEST_F(LineEditorTest, ErasingAcrossTheWrapBlanksTheFreedCells) {
  const std::string typed(85, 'a');
  std::vector<int> keys = keysOf(typed, {});
  // Six deletions take 85 characters to 79, so the five cells on row 2 and the last one on row 1
  // must become blank.
  keys.insert(keys.end(), {kKeyHome, kKeyDelete, kKeyDelete, kKeyDelete, kKeyDelete, kKeyDelete,
                           kKeyDelete, kKeyEnter});
  ASSERT_TRUE(answer("", keys).ok());
  EXPECT_EQ(text(), std::string(79, 'a'));
  EXPECT_EQ(trimmedRow(console, 2), "");
  // The answer now ends on row 1; the line break goes to row 2.
  EXPECT_EQ(console.screen().row(), 2);
  expectDisplayMatches();
}

TEST_F(LineEditorTest, AnswerFillingColumn80EndsWithOneLineBreak) {
  ASSERT_TRUE(answer("P: ", keysOf(std::string(77, 'a'))).ok());
  // Three prompt characters and 77 typed ones fill the row exactly. The cursor waits at column 81,
  // so the break goes to row 2; had it already wrapped, the break would end on row 3.
  EXPECT_EQ(console.screen().row(), 2);
  EXPECT_EQ(console.screen().column(), 1);
  EXPECT_EQ(trimmedRow(console, 2), "");
}

TEST_F(LineEditorTest, AnswerAfterPromptEndingInColumn80StartsOnNextLine) {
  ASSERT_TRUE(console.moveCursor(1, 80).ok());
  // Printing 'X' in column 80 leaves the answer to start at column 81, which positionOf turns into
  // column 1 of the next row.
  ASSERT_TRUE(answer("X", keysOf("ab")).ok());
  EXPECT_EQ(trimmedRow(console, 2), "ab");
  EXPECT_EQ(console.screen().row(), 3);
}

TEST_F(LineEditorTest, RedoFromStartAsksForTheWholeAnswerAgain) {
  constexpr std::array kTwo{FieldKind::kDouble, FieldKind::kDouble};
  // "1" gives one value where two are wanted, so the console rejects it and prompts again; \r is
  // code 13, the Enter key.
  keyboard.type("1\r1,2\r");
  values.clear();
  ASSERT_TRUE(console.promptAndRead("N: ", false, kTwo, values).ok());
  EXPECT_EQ(trimmedRow(console, 1), "N: 1");
  EXPECT_EQ(trimmedRow(console, 3), "Redo from start");
  EXPECT_EQ(trimmedRow(console, 4), "N: 1,2");
  EXPECT_EQ(values[1].number, 2.0);
}

TEST(AnswerLinePosition, EndAfterColumn80StaysOnTheRow) {
  AnswerLine line;
  line.startColumn = 71;
  line.text = std::string(10, 'x');
  EXPECT_EQ(positionOf(line, 10).rowOffset, 0);
  EXPECT_EQ(positionOf(line, 10).column, 81);
  EXPECT_EQ(positionOf(line, 9).column, 80);
  // Index 10 is now a character and no longer the end of the text, so the same offset 80 falls on
  // the next row.
  line.text += 'y';
  EXPECT_EQ(positionOf(line, 10).rowOffset, 1);
  EXPECT_EQ(positionOf(line, 10).column, 1);
}

}  // namespace
}  // namespace talvik
