/*
 * Drives a Screen over a recording display and checks the cursor, the cells and what the display
 * was told. Most layout tests end by comparing the two pictures row by row, so a change made on
 * one side only is caught even where the cells are right.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  // The display must hold exactly what the logical screen holds.
  void expectDisplayMatches() {
    for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(display.row(r), screen.rowText(r)) << r;
  }

  test_support::RecordingDisplay display;
  Screen screen{display};
};

TEST_F(ScreenTest, CharacterInColumn80LeavesCursorAfterTheLine) {
  screen.write(std::string(80, 'x'));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 81);
  screen.write('y');  // wraps first
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(screen.cell(2, 1), 'y');
  // A wrap reaches the display as an ordinary line break on the row that was full.
  EXPECT_EQ(display.lineBreaks, std::vector<int>{1});
  expectDisplayMatches();
}

TEST_F(ScreenTest, LineBreakAfterColumn80MovesDownOneLineOnly) {
  screen.write(std::string(80, 'x'));
  screen.lineBreak();
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ScreenTest, LineBreakOnRow24ScrollsTextAreaAndLeavesRow25Blank) {
  for (int r = 1; r <= 24; ++r) {
    screen.write(std::string(1, static_cast<char>('A' + r - 1)));
    // No break after row 24 yet, so that the scroll below is the first.
    if (r < 24) screen.lineBreak();
  }
  EXPECT_EQ(screen.row(), 24);
  screen.lineBreak();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.cell(1, 1), 'B');
  // Row 24 held 'X', the 24th letter, and has moved up one row.
  EXPECT_EQ(screen.cell(23, 1), 'X');
  EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(display.scrolls, 1);
  EXPECT_EQ(screen.scrollCount(), 1u);
  expectDisplayMatches();
}

TEST_F(ScreenTest, WrapOnRow24Scrolls) {
  screen.setCursor(24, 79);
  // The a and b fill columns 79 and 80; the c wraps, which scrolls them to row 23, and lands in
  // row 24, column 1.
  screen.write("abc");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(screen.rowText(23).substr(78), "ab");
  EXPECT_EQ(screen.cell(24, 1), 'c');
  expectDisplayMatches();
}

TEST_F(ScreenTest, ClearBlanksEverythingAndHomesCursor) {
  // Starts from the last cell of row 25, outside the text area, which a scroll would not blank.
  screen.setCursor(25, 80);
  screen.write('z');
  screen.clear();
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  expectDisplayMatches();
}

TEST_F(ScreenTest, ShowPlacesCursorAfterTheLineAtColumn80) {
  screen.write(std::string(80, 'x'));
  screen.show();
  EXPECT_EQ(display.cursor, std::make_pair(1, 80));
  EXPECT_EQ(display.flushes, 1);
}

// A display that lost its picture (a stop and continue, a resize) gets
// every cell of the screen again at the next showing, and only then.
TEST_F(ScreenTest, ShowRepaintsADisplayThatLostItsPicture) {
  screen.write("ENTER OUTPUT DATA BASE: GRID1");
  screen.lineBreak();
  // 80 characters fill row 2 and 20 go to row 3, which leaves the cursor at column 21.
  screen.write(std::string(100, 'x'));
  // The last cell of the screen, so the repaint has to reach both ends of its loops; the cursor
  // stays on row 3.
  screen.putCell(25, 80, 'Z');
  screen.show();
  display.lostPicture = true;
  screen.show();
  // The first showing found the picture intact, so only the second repainted.
  EXPECT_EQ(display.repaints, 1);
  expectDisplayMatches();
  EXPECT_EQ(display.cursor, std::make_pair(3, 21));
}

}  // namespace
}  // namespace talvik
