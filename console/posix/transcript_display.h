// The logical screen written as plain text, for a standard output that is
// redirected to a file or a pipe. No control sequences are ever written;
// the text reads as the screen did, line by line:
//
// - Characters appear in the order they are drawn, each as one glyph
//   (glyph_encoder.h; control bytes as their code page 437 glyph in UTF-8,
//   or '?' when the locale is not UTF-8; 0 and 255 as a blank).
// - Every line break and every wrap at column 80 ends the line.
// - A character drawn on a later row ends the current line and adds one
//   empty line for each row skipped; a character drawn further right on the
//   same row is preceded by blanks for the columns skipped. On a new line the
//   columns before the character are blanks too, so text placed at row 6,
//   column 29 after a clear is preceded by five empty lines and 28 blanks.
// - A character drawn anywhere else (an earlier row, or a column already
//   written on this line, as when an answer is edited) starts a new line.
// - A clear of the screen starts a new page: the open line is ended and one
//   empty line separates the pages; a clear before anything was written
//   writes nothing.
// - Scrolling writes nothing. Cursor placement writes nothing by itself; the
//   bell writes nothing.
// - finish() ends an open last line, so the transcript ends with a line feed.
//
// Text is buffered and written at flush().
#ifndef TALVIK_CONSOLE_POSIX_TRANSCRIPT_DISPLAY_H_
#define TALVIK_CONSOLE_POSIX_TRANSCRIPT_DISPLAY_H_

#include <string>

#include "console/display.h"
#include "console/posix/fd_io.h"
#include "console/posix/glyph_encoder.h"

namespace talvik {

class TranscriptDisplay : public Display {
 public:
  // Writes to `fd`, which stays open while the display lives.
  TranscriptDisplay(int fd, GlyphStyle style);

  void clear() override;
  void drawCell(int row, int column, unsigned char ch) override;
  void scrollTextArea() override;
  void lineBreak(int row) override;
  void placeCursor(int row, int column) override;
  void bell() override;
  void flush() override;

  // Ends the last line when characters stand on it, and flushes.
  void finish();

  // The errno of the first write the system refused (a full disk,
  // /dev/full); 0 while none was. The transcript then ends there.
  int outputError() const { return out_.error(); }

 private:
  void endLine();

  OutputDescriptor out_;
  GlyphStyle style_;
  std::string pending_;
  bool wroteAnything_ = false;
  // The screen row the transcript's current line stands for, and how many
  // of its columns have been written (0: nothing yet on this line).
  int lineRow_ = 1;
  int lineColumns_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_TRANSCRIPT_DISPLAY_H_
