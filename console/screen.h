// The logical screen: 25 rows of 80 cells and the cursor. All layout
// (wrapping at column 80, line breaks, scrolling of the text area) happens
// here; every change is passed on to the Display at once.
//
// Rows 1 to 24 form the text area; a line break on row 24 scrolls them up by
// one row. Row 25 lies outside the text area: nothing prints there unless the
// cursor is moved there, and a line break given on row 25 scrolls the text
// area like one on row 24 and leaves the cursor on row 24.
//
// After a character is written in column 80 the cursor stands at column 81
// ("after the end of the line"): the next character goes to column 1 of the
// next line, and a line break given then moves down one line only.
#ifndef TALVIK_CONSOLE_SCREEN_H_
#define TALVIK_CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/display.h"

namespace talvik {

inline constexpr int kScreenRows = 25;
inline constexpr int kTextAreaRows = 24;
inline constexpr int kLineWidth = 80;
inline constexpr int kZoneWidth = 14;

class Screen {
 public:
  explicit Screen(Display& display);

  // Blanks rows 1 to 25; the cursor goes to row 1, column 1.
  void clear();

  // Writes one character at the cursor, wrapping first when the cursor
  // stands after column 80.
  void write(unsigned char ch);
  void write(std::string_view text);

  // The cursor goes to column 1 of the next row; on row 24 (or 25) the text
  // area scrolls instead and the cursor goes to row 24.
  void lineBreak();

  // REQUIRES: 1 <= row <= 25, 1 <= column <= 81.
  void setCursor(int row, int column);

  // Puts a character into a cell without moving the cursor.
  // REQUIRES: 1 <= row <= 25, 1 <= column <= 80.
  void putCell(int row, int column, unsigned char ch);

  void bell();
  // Shows the cursor where it stands (column 81 is shown at column 80) and
  // flushes the display; a display that lost its picture is given every
  // cell again first (Display::beginRepaint).
  void show();

  int row() const { return row_; }
  // 1 to 81.
  int column() const { return column_; }
  // Columns used on the current row: column() - 1.
  int columnsUsed() const { return column_ - 1; }
  // How often the text area has scrolled since construction.
  std::uint64_t scrollCount() const { return scrolls_; }

  unsigned char cell(int row, int column) const;
  // The 80 characters of a row.
  std::string rowText(int row) const;

 private:
  void scrollTextArea();

  Display& display_;
  std::array<std::array<unsigned char, kLineWidth>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::uint64_t scrolls_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_SCREEN_H_
