/*
 * Drives a TranscriptDisplay with the calls a screen would make and compares the exact bytes that
 * arrive in a pipe. The text is buffered, so each test finishes the display before it reads the
 * pipe. The last test writes to a device that refuses data, to check how the error is kept.
 */
#include "console/posix/transcript_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <string_view>

#include "tests/support/pipe_capture.h"

namespace talvik {
namespace {

class TranscriptTest : public ::testing::Test {
 protected:
  void draw(int row, int column, std::string_view text) {
    for (char c : text) display.drawCell(row, column++, static_cast<unsigned char>(c));
  }
  std::string output() {
    display.finish();
    return pipe.take();
  }

  // Declared before display, whose initializer takes the pipe's write end.
  PipeCapture pipe;
  TranscriptDisplay display{pipe.writeFd(), GlyphStyle::kUtf8};
};

TEST_F(TranscriptTest, LineBreaksEndLinesAndTwoMakeAnEmptyLine) {
  draw(1, 1, "ENTER A NUMBER: ");
  draw(1, 17, "x");
  display.lineBreak(1);
  // Nothing stands on row 2, so this break adds the empty line.
  display.lineBreak(2);
  draw(3, 1, "Redo from start");
  display.lineBreak(3);
  EXPECT_EQ(output(), "ENTER A NUMBER: x\n\nRedo from start\n");
}

TEST_F(TranscriptTest, AFirstClearWritesNothingAndPlacedTextKeepsItsPosition) {
  display.clear();
  draw(6, 29, "TITLE");
  // TITLE ends in column 33, so 40 - 1 - 33 = 6 blanks come before the X.
  draw(6, 40, "X");
  EXPECT_EQ(output(), "\n\n\n\n\n" + std::string(28, ' ') + "TITLE      X\n");
}

TEST_F(TranscriptTest, ALaterClearSeparatesPagesByOneEmptyLine) {
  draw(1, 1, "ONE");
  display.clear();
  draw(1, 1, "TWO");
  display.lineBreak(1);
  display.clear();
  // The clear set the row back to 1, so row 2 adds one more empty line after the page separator.
  draw(2, 1, "THREE");
  EXPECT_EQ(output(), "ONE\n\nTWO\n\n\nTHREE\n");
}

TEST_F(TranscriptTest, AWrapAtColumn80EndsTheLine) {
  const std::string full(80, 'a');
  draw(1, 1, full);
  display.lineBreak(1);
  draw(2, 1, "b");
  EXPECT_EQ(output(), full + "\nb\n");
}

TEST_F(TranscriptTest, DrawingElsewhereStartsANewLine) {
  draw(5, 1, "ABC");
  draw(5, 2, "X");  // a column already written
  draw(3, 1, "Y");  // an earlier row
  EXPECT_EQ(output(), "\n\n\n\nABC\n X\nY\n");  // rows 1 to 4 empty
}

TEST_F(TranscriptTest, ScrollingKeepsTheTextFlowing) {
  draw(24, 1, "LAST");
  // The break moves the transcript to row 25 and the scroll back to 24; without the scroll, NEXT
  // would count as an earlier row.
  display.lineBreak(24);
  display.scrollTextArea();
  draw(24, 1, "NEXT");
  display.lineBreak(24);
  display.scrollTextArea();
  // A break with nothing drawn since the last one gives the empty line before END.
  display.lineBreak(24);
  display.scrollTextArea();
  draw(24, 1, "END");
  EXPECT_EQ(output(), std::string(23, '\n') + "LAST\nNEXT\n\nEND\n");
}

TEST_F(TranscriptTest, ControlBytesAreGlyphsAndBellAndCursorWriteNothing) {
  draw(1, 1, "a\x1b[2J\a");
  display.bell();
  display.placeCursor(10, 10);
  EXPECT_EQ(output(), "a←[2J•\n");
}

TEST(Transcript, AsciiLocaleShowsControlBytesAsQuestionMarks) {
  PipeCapture pipe;
  TranscriptDisplay display(pipe.writeFd(), GlyphStyle::kAscii);
  const unsigned char bytes[] = {'a', 0x01, 0x82, 0x00, 'b'};
  int column = 1;
  for (unsigned char c : bytes) display.drawCell(1, column++, c);
  display.finish();
  EXPECT_EQ(pipe.take(), "a?? b\n");
}

TEST(TranscriptRefusalTest, TheFirstRefusedWriteIsKept) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  TranscriptDisplay display(full, GlyphStyle::kUtf8);
  EXPECT_EQ(display.outputError(), 0);
  // Only buffers the character; the refusal comes when finish() flushes.
  display.drawCell(1, 1, 'A');
  display.finish();
  EXPECT_EQ(display.outputError(), ENOSPC);
  ::close(full);
}

}  // namespace
}  // namespace talvik
