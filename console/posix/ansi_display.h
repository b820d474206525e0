// The logical screen drawn on a real terminal with ANSI (ECMA-48) control
// sequences, at the terminal's top-left corner.
//
// While the display is in use the terminal's autowrap is off (CSI ?7l), so
// the terminal never decides a layout: the program wraps at column 80
// itself, whatever the terminal's width. The scroll region is rows 1 to 24
// (CSI 1;24 r) and the text area scrolls by a line feed at row 24, so row 25
// is never touched by a scroll. kUndoModes puts both back (and shows the
// cursor); the terminal guard writes it when the program ends in any way.
//
// Output is collected in a buffer and written at flush() in one write: the
// cursor is hidden while the frame is drawn, then placed and shown again.
// Every cell is one byte of the screen shown as one glyph (glyph_encoder.h).
//
// After a stop and continue, or a change of the terminal's size (a change
// of screenLossCount(), job_control.h), the next showing of the screen
// repaints it whole: the modes are set again, the terminal is cleared and
// the screen gives every cell anew. When the terminal has become smaller
// than 80 x 24 it shows the size message (terminal_size.h) instead, at its
// top-left corner with autowrap on, and nothing else until a change of size
// makes it large enough again; the screen model goes on meanwhile.
#ifndef TALVIK_CONSOLE_POSIX_ANSI_DISPLAY_H_
#define TALVIK_CONSOLE_POSIX_ANSI_DISPLAY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/display.h"
#include "console/posix/fd_io.h"
#include "console/posix/glyph_encoder.h"

namespace talvik {

class AnsiDisplay : public Display {
 public:
  // Autowrap off, scroll region rows 1 to 24 (the cursor goes home).
  static constexpr std::string_view kSetModes = "\x1b[?7l\x1b[1;24r";
  // Whole-screen scroll region, autowrap on, cursor visible. Resetting the
  // scroll region sends the cursor home, so the cursor is saved (ESC 7) and
  // restored (ESC 8) around it: the shell's prompt then follows the
  // program's last line instead of overwriting row 1.
  static constexpr std::string_view kUndoModes = "\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[?25h";

  // Draws on `fd` (which stays open while the display lives). A terminal of
  // `terminalRows` < 25 rows shows rows 1 to terminalRows only.
  // REQUIRES: terminalRows >= 24.
  AnsiDisplay(int fd, GlyphStyle style, int terminalRows = 25);

  void clear() override;
  void drawCell(int row, int column, unsigned char ch) override;
  void scrollTextArea() override;
  void lineBreak(int row) override;
  void placeCursor(int row, int column) override;
  void bell() override;
  void flush() override;
  bool beginRepaint() override;

  // The errno of the first write the terminal refused; 0 while none was.
  int outputError() const { return out_.error(); }

 private:
  void moveTo(int row, int column);

  OutputDescriptor out_;
  GlyphStyle style_;
  int terminalRows_;
  std::string frame_;
  // Where the terminal's cursor stands after frame_; 0 when not known.
  int termRow_ = 0;
  int termColumn_ = 0;
  // Where the operator should see the cursor.
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorMoved_ = false;
  // screenLossCount() when the terminal was last drawn whole.
  std::uint32_t seenLosses_ = 0;
  // The terminal is too small: only `notice_` (the size message, until it
  // is written) goes out.
  bool tooSmall_ = false;
  std::string notice_;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_ANSI_DISPLAY_H_
