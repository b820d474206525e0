/*
 * Checks the layout rules, key reads and pause lengths of the console. The fixture tests drive a
 * console wired to fake devices, then read the result back from the logical screen, the fake
 * display or the scripted keyboard. GoogleTest builds a new fixture for each of them, so they
 * start at row 1, column 1 and share no state. The tests of pauseDuration and textEquals call the
 * functions directly.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using test_support::trimmedRow;

class ConsoleTest : public ::testing::Test, protected test_support::ConsoleRig {};

// The first item fills 9 columns and is padded by 5 to column 15; " 53 " brings the count to 18
// and is padded by 4 to column 29; 31 more characters leave the cursor at column 60.
TEST_F(ConsoleTest, ZoneWorkedExample) {
  console.printItem("AN ERROR ", PrintSeparator::kZone);
  console.printItem(std::int16_t{53}, PrintSeparator::kZone);
  const std::string text31 = " HAS OCCURRED(SEE ORELAN MANUAL";
  ASSERT_EQ(text31.size(), 31u);
  console.printItem(text31, PrintSeparator::kJoin);
  const std::string line = console.screen().rowText(1);
  EXPECT_EQ(line.substr(0, 14), "AN ERROR      ");
  EXPECT_EQ(line.substr(14, 14), " 53           ");
  EXPECT_EQ(line.substr(28, 31), text31);
  EXPECT_EQ(column(), 60);
  EXPECT_EQ(row(), 1);
}

// A zone is 14 columns wide, and the line breaks unless the padding and one more whole zone fit.
// From column 56, 55 columns are used, the padding is 1 and 25 columns are left, so the cursor
// goes to 57. From column 57 the padding is 14 and only 24 columns are left, less than the 28
// needed.
TEST_F(ConsoleTest, ZoneSeparatorPadsToNextZoneOrBreaksFromColumn57) {
  struct Case {
    int startColumn;
    int row;
    int column;
  };
  for (const Case c : {Case{1, 1, 15}, Case{14, 1, 15}, Case{15, 1, 29}, Case{43, 1, 57},
                       Case{56, 1, 57}, Case{57, 2, 1}, Case{70, 2, 1}, Case{80, 2, 1}}) {
    ASSERT_TRUE(console.moveCursor(1, c.startColumn).ok());
    // An empty text writes nothing, so the separator alone moves the cursor.
    console.printItem("", PrintSeparator::kZone);
    EXPECT_EQ(row(), c.row) << c.startColumn;
    EXPECT_EQ(column(), c.column) << c.startColumn;
  }
}

// A full row leaves the wrap pending. If the cursor wrapped at once, the separator's break would
// come on top of it and end on row 3.
TEST_F(ConsoleTest, ZoneAfterColumn80BreaksOnce) {
  console.printItem(std::string(80, 'x'), PrintSeparator::kZone);
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(column(), 1);
}

TEST_F(ConsoleTest, EightyCharacterTextWithEndLineLeavesNoEmptyLine) {
  console.printItem(std::string(80, 'x'), PrintSeparator::kEndLine);
  console.printItem("NEXT", PrintSeparator::kJoin);
  EXPECT_EQ(trimmedRow(console, 2), "NEXT");
}

TEST_F(ConsoleTest, FitTestBreaksLineBeforeTextLongerThanRoomLeft) {
  ASSERT_TRUE(console.moveCursor(3, 60).ok());
  console.printItem(std::string(30, 'y'), PrintSeparator::kJoin);
  EXPECT_EQ(trimmedRow(console, 3), "");
  EXPECT_EQ(trimmedRow(console, 4), std::string(30, 'y'));
  // Exactly the room left (21 columns) still fits.
  ASSERT_TRUE(console.moveCursor(10, 60).ok());
  // Column 60 means 59 columns used and 21 left; the fit test breaks only when the text is longer
  // than that.
  console.printItem(std::string(21, 'z'), PrintSeparator::kJoin);
  EXPECT_EQ(console.screen().rowText(10).substr(59), std::string(21, 'z'));
  EXPECT_EQ(column(), 81);
}

// At column 1 a break would gain no room and leave an empty row, so the text is written at once
// and wraps after 80 characters.
TEST_F(ConsoleTest, FitTestDoesNotApplyAtColumn1) {
  console.printItem(std::string(100, 'w'), PrintSeparator::kJoin);
  EXPECT_EQ(trimmedRow(console, 1), std::string(80, 'w'));
  EXPECT_EQ(trimmedRow(console, 2), std::string(20, 'w'));
}

// -32768 has no positive counterpart in 16 bits, so this case fails if the sign is removed before
// the number is widened to int.
TEST_F(ConsoleTest, IntegerItemsHaveSignPlaceAndTrailingBlank) {
  const std::array<std::pair<std::int16_t, const char*>, 4> cases{
      {{0, " 0 "}, {53, " 53 "}, {-7, "-7 "}, {-32768, "-32768 "}}};
  for (const auto& [number, text] : cases) {
    console.clearScreen();
    console.printItem(number, PrintSeparator::kJoin);
    EXPECT_EQ(console.screen().rowText(1).substr(0, std::string(text).size()), text);
    EXPECT_EQ(column(), static_cast<int>(std::string(text).size()) + 1);
  }
}

TEST_F(ConsoleTest, IntegerFitTestCountsTrailingBlank) {
  ASSERT_TRUE(console.moveCursor(1, 77).ok());
  console.printItem(std::int16_t{53}, PrintSeparator::kJoin);  // 4 columns, room 4
  EXPECT_EQ(row(), 1);
  ASSERT_TRUE(console.moveCursor(5, 78).ok());
  console.printItem(std::int16_t{53}, PrintSeparator::kJoin);  // room 3
  EXPECT_EQ(trimmedRow(console, 6), " 53");
}

TEST_F(ConsoleTest, MoveCursorOutsideScreenIsIllegalFunctionCall) {
  for (const auto& [r, c] : std::array<std::pair<int, int>, 4>{{{0, 1}, {26, 1}, {1, 0}, {1, 81}}}) {
    EXPECT_EQ(console.moveCursor(r, c), failures::kIllegalFunctionCall);
  }
  EXPECT_TRUE(console.moveCursor(25, 80).ok());
  EXPECT_EQ(row(), 25);
  EXPECT_EQ(column(), 80);
}

TEST_F(ConsoleTest, ClearScreenBlanksAndHomes) {
  console.printItem("abc", PrintSeparator::kEndLine);
  console.clearScreen();
  EXPECT_EQ(trimmedRow(console, 1), "");
  EXPECT_EQ(row(), 1);
  EXPECT_EQ(column(), 1);
}

TEST_F(ConsoleTest, EndLineOnRow24ScrollsAndKeepsRow25Blank) {
  for (int i = 1; i <= 30; ++i) console.printItem("LINE " + std::to_string(i), PrintSeparator::kEndLine);
  EXPECT_EQ(trimmedRow(console, 1), "LINE 8");
  EXPECT_EQ(trimmedRow(console, 23), "LINE 30");
  EXPECT_EQ(trimmedRow(console, 24), "");
  EXPECT_EQ(trimmedRow(console, 25), "");
  EXPECT_EQ(row(), 24);
  // The fake display must match the logical screen row by row, which shows that the draw and
  // scroll calls reproduced every change.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(display.row(r), console.screen().rowText(r));
}

TEST(PauseDuration, EighteenPointTwoTicksASecond) {
  using std::chrono::nanoseconds;
  struct Case {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  // n = 18 s + s/5 rounded, remainders of 3 and 4 fifths rounding up.
  for (const Case c : {Case{1, 18}, Case{2, 36}, Case{3, 55}, Case{4, 73}, Case{5, 91},
                       Case{7, 127}, Case{8, 146}, Case{131071, 2385492}}) {
    const auto duration = pauseDuration(c.seconds);
    ASSERT_TRUE(duration.has_value()) << c.seconds;
    const long double expected = c.ticks * 65536.0L / 1193182.0L * 1e9L;
    // pauseDuration cuts off the fraction of a nanosecond, hence the tolerance of 1.
    EXPECT_NEAR(static_cast<long double>(duration->count()), expected, 1.0L) << c.seconds;
  }
  EXPECT_EQ(pauseDuration(2)->count() / 1'000'000, 1977);  // about 1.98 s
  // The smallest 32-bit value is written as a difference because its digits alone do not fit an
  // int; 131072 is the first count without a limit.
  for (std::int32_t unlimited : {0, -1, -2147483647 - 1, 131072, 2147483647}) {
    EXPECT_FALSE(pauseDuration(unlimited).has_value()) << unlimited;
  }
}

// The key typed beforehand must neither shorten the pause nor be used up by it. Zero seconds
// reaches the keyboard as a wait without a limit.
TEST_F(ConsoleTest, PauseWaitsForANewKeyAndLeavesTypeAhead) {
  keyboard.type("\r");
  console.pauseSeconds(2);
  console.pauseSeconds(0);
  ASSERT_EQ(keyboard.waits.size(), 2u);
  EXPECT_EQ(keyboard.waits[0], pauseDuration(2));
  EXPECT_FALSE(keyboard.waits[1].has_value());
  EXPECT_EQ(keyboard.typeAhead.size(), 1u);
}

TEST_F(ConsoleTest, ReadKeyGivesOneCharacterAndCode0ForKeysWithout) {
  keyboard.typeAhead = {'A', kKeyUp, kKeyCtrlC, test_support::ScriptedKeyboard::kBreakKey, kKeyEnter};
  EXPECT_EQ(console.readKey(), "A");
  // The expected text has length 1 and holds a zero byte; a plain "" would be an empty string and
  // not match.
  EXPECT_EQ(console.readKey(), std::string(1, '\0'));
  EXPECT_EQ(console.readKey(), "\x03");  // no break request here
  EXPECT_EQ(console.readKey(), "\r");    // Ctrl-Break does not end the wait
  EXPECT_TRUE(keyboard.breakRequested());
  EXPECT_EQ(trimmedRow(console, 1), "");  // no echo
}

TEST(TextHelpers, TextEqualsIsExact) {
  EXPECT_TRUE(textEquals("Y", "Y"));
  EXPECT_FALSE(textEquals("y", "Y"));
  EXPECT_FALSE(textEquals("Y ", "Y"));
  EXPECT_TRUE(textEquals("", ""));
}

}  // namespace
}  // namespace talvik
