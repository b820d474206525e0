/*
 * Runs a display over a pipe and compares the exact bytes of each frame: hide the cursor, the
 * drawn body, the final cursor position, show the cursor. Tests of later frames flush once and
 * drop the result first, because the first frame carries the mode setup.
 */
#include "console/posix/ansi_display.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pipe_capture.h"

namespace talvik {
namespace {

constexpr std::string_view kHide = "\x1b[?25l";
constexpr std::string_view kShow = "\x1b[?25h";

std::string frame(std::string_view body, std::string_view cursor) {
  return std::string(kHide) + std::string(body) + std::string(cursor) + std::string(kShow);
}

class AnsiDisplayTest : public ::testing::Test {
 protected:
  // Flushes and returns what the terminal received.
  std::string output() {
    display.flush();
    return pipe.take();
  }

  // Declared before display, since members are built in declaration order and display's
  // initializer takes the pipe's descriptor.
  PipeCapture pipe;
  AnsiDisplay display{pipe.writeFd(), GlyphStyle::kUtf8};
};

TEST_F(AnsiDisplayTest, FirstFrameSetsTheModesAndClears) {
  display.clear();
  display.placeCursor(1, 1);
  EXPECT_EQ(output(), frame("\x1b[?7l\x1b[1;24r\x1b[H\x1b[2J", "\x1b[1;1H"));
}

TEST_F(AnsiDisplayTest, PositionsOnlyWhereTheTextDoesNotContinue) {
  output();
  display.drawCell(6, 29, 'A');
  display.drawCell(6, 30, 'B');
  // A at column 29 leaves the cursor at 30, so B needs no positioning; C starts another row and
  // does.
  display.drawCell(7, 1, 'C');
  display.placeCursor(7, 2);
  EXPECT_EQ(output(), frame("\x1b[6;29HAB\x1b[7;1HC", "\x1b[7;2H"));
}

TEST_F(AnsiDisplayTest, RepositionsAfterTheLastColumn) {
  output();
  display.drawCell(3, 80, 'X');
  // With autowrap off the terminal's cursor stays on column 80 after X, so even the same cell
  // needs a new position.
  display.drawCell(3, 80, 'Y');
  display.placeCursor(3, 80);
  EXPECT_EQ(output(), frame("\x1b[3;80HX\x1b[3;80HY", "\x1b[3;80H"));
}

TEST_F(AnsiDisplayTest, ControlBytesBecomeGlyphs) {
  output();
  display.drawCell(2, 1, 0x03);
  display.drawCell(2, 2, 0x1B);
  display.drawCell(2, 3, 0x07);
  display.drawCell(2, 4, 0x00);
  display.placeCursor(2, 5);
  EXPECT_EQ(output(), frame("\x1b[2;1H♥←• ", "\x1b[2;5H"));
}

TEST_F(AnsiDisplayTest, ScrollsTheTextAreaByALineFeedOnRow24) {
  output();
  display.scrollTextArea();
  display.drawCell(24, 1, 'Z');
  display.placeCursor(24, 2);
  EXPECT_EQ(output(), frame("\x1b[24;1H\n\x1b[24;1HZ", "\x1b[24;2H"));
}

TEST_F(AnsiDisplayTest, BellAndCursorReachTheTerminalOnlyAtFlush) {
  output();
  display.bell();
  // Column 81 lies past the edge, and the expected position is held to column 80.
  display.placeCursor(25, 81);
  EXPECT_EQ(pipe.take(), "");
  EXPECT_EQ(output(), frame("\a", "\x1b[25;80H"));
  EXPECT_EQ(output(), "");  // nothing new, nothing written
}

TEST(AnsiDisplay, ShortTerminalDropsRow25) {
  PipeCapture pipe;
  AnsiDisplay display(pipe.writeFd(), GlyphStyle::kAscii, 24);
  display.flush();
  pipe.take();
  // Row 25 leaves no bytes in the frame, while a cursor asked for on row 25 lands on row 24.
  display.drawCell(25, 1, 'Q');
  display.drawCell(24, 1, 0x80);
  display.placeCursor(25, 1);
  display.flush();
  EXPECT_EQ(pipe.take(), frame("\x1b[24;1H?", "\x1b[24;1H"));
}

}  // namespace
}  // namespace talvik
