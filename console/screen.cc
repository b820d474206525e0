/*
 * Keeps the cell grid and the cursor, and passes changes to the Display as they happen. Written
 * characters go through putCell(), which updates both sides, and wraps go through lineBreak(),
 * which decides whether to scroll. The cursor's place reaches the display only at show().
 */
#include "console/screen.h"

#include <algorithm>
#include <cassert>

namespace talvik {

Screen::Screen(Display& display) : display_(display) {
  for (auto& r : cells_) r.fill(' ');
}

void Screen::clear() {
  for (auto& r : cells_) r.fill(' ');
  row_ = 1;
  column_ = 1;
  display_.clear();
}

void Screen::write(unsigned char ch) {
  if (column_ > kLineWidth) lineBreak();
  putCell(row_, column_, ch);
  ++column_;
}

void Screen::write(std::string_view text) {
  for (char ch : text) write(static_cast<unsigned char>(ch));
}

void Screen::lineBreak() {
  // Comes before the scroll and carries the old row: the display must end that line before its
  // rows move.
  display_.lineBreak(row_);
  if (row_ >= kTextAreaRows) {
    scrollTextArea();
    // Brings a cursor on row 25 back into the text area.
    row_ = kTextAreaRows;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Screen::setCursor(int row, int column) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= kLineWidth + 1);
  row_ = row;
  column_ = column;
}

void Screen::putCell(int row, int column, unsigned char ch) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= kLineWidth);
  cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = ch;
  display_.drawCell(row, column, ch);
}

void Screen::bell() { display_.bell(); }

void Screen::show() {
  if (display_.beginRepaint()) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kLineWidth; ++column) {
        const unsigned char ch = cell(row, column);
        // Blank cells are not sent, so the display must begin the repaint with an empty picture.
        if (ch != ' ') display_.drawCell(row, column, ch);
      }
    }
  }
  display_.placeCursor(row_, std::min(column_, kLineWidth));
  display_.flush();
}

unsigned char Screen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::string Screen::rowText(int row) const {
  const auto& r = cells_[static_cast<std::size_t>(row - 1)];
  return std::string(r.begin(), r.end());
}

void Screen::scrollTextArea() {
  // Rows 2 to 24 move to 1 to 23. Copying forwards is right because the target starts before the
  // source; row 25 is outside the range.
  std::copy(cells_.begin() + 1, cells_.begin() + kTextAreaRows, cells_.begin());
  cells_[kTextAreaRows - 1].fill(' ');
  ++scrolls_;
  display_.scrollTextArea();
}

}  // namespace talvik
