// Where the logical screen is drawn: a real terminal (escape sequences), a
// plain-text transcript (standard output redirected), or nothing at all in
// tests, which read the logical screen itself.
//
// The logical screen does all the layout (wrapping, zones, scrolling); a
// display only reproduces its changes. Rows and columns are 1-based.
#ifndef TALVIK_CONSOLE_DISPLAY_H_
#define TALVIK_CONSOLE_DISPLAY_H_

namespace talvik {

class Display {
 public:
  virtual ~Display() = default;

  // All 25 rows are now blank.
  virtual void clear() = 0;

  // The character `ch` (any byte) now stands at (row, column).
  virtual void drawCell(int row, int column, unsigned char ch) = 0;

  // Rows 2 to 24 moved up by one row; row 24 is now blank; row 25 unchanged.
  virtual void scrollTextArea() = 0;

  // The program broke the line at the end of `row` (a line break or a wrap
  // at column 80). Lets a transcript end its line; a terminal may ignore it.
  virtual void lineBreak(int row) = 0;

  // Where the operator should see the cursor now.
  virtual void placeCursor(int row, int column) = 0;

  virtual void bell() = 0;

  // Everything drawn so far reaches the device.
  virtual void flush() = 0;

  // Asked each time the screen is shown, before the cursor is placed. True
  // when the device lost what it showed (another program drew on the
  // terminal while this one was stopped, or the terminal changed its size)
  // and is blank now: the screen then draws every cell that is not a blank
  // again. A device that keeps what it was given answers false.
  virtual bool beginRepaint() { return false; }
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_DISPLAY_H_
