#include "console/posix/ansi_display.h"

#include <algorithm>
#include <optional>

#include "console/posix/fd_io.h"
#include "console/posix/job_control.h"
#include "console/posix/terminal_size.h"

namespace talvik {
namespace {

constexpr int kTextAreaBottom = 24;
constexpr int kColumns = 80;

void appendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

AnsiDisplay::AnsiDisplay(int fd, GlyphStyle style, int terminalRows)
    : out_(fd), style_(style), terminalRows_(std::min(terminalRows, 25)), frame_(kSetModes) {
  termRow_ = 1;  // setting the scroll region homes the cursor
  termColumn_ = 1;
  seenLosses_ = screenLossCount();
}

void AnsiDisplay::moveTo(int row, int column) {
  if (row == termRow_ && column == termColumn_) return;
  appendPosition(frame_, row, column);
  termRow_ = row;
  termColumn_ = column;
}

void AnsiDisplay::clear() {
  frame_ += "\x1b[H\x1b[2J";
  termRow_ = 1;
  termColumn_ = 1;
}

void AnsiDisplay::drawCell(int row, int column, unsigned char ch) {
  if (row > terminalRows_) return;
  moveTo(row, column);
  appendGlyph(frame_, ch, style_);
  // With autowrap off the cursor sticks at the last column; terminals
  // differ in whether the next glyph then overwrites it, so position anew.
  termColumn_ = column < kColumns ? column + 1 : 0;
}

void AnsiDisplay::scrollTextArea() {
  // A line feed on the bottom line of the scroll region scrolls the region.
  moveTo(kTextAreaBottom, 1);
  frame_ += '\n';
  termColumn_ = 0;  // a line feed may or may not return the carriage
}

void AnsiDisplay::lineBreak(int /*row*/) {}

void AnsiDisplay::placeCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, terminalRows_);
  cursorColumn_ = std::clamp(column, 1, kColumns);
  cursorMoved_ = true;
}

void AnsiDisplay::bell() { frame_ += '\a'; }

bool AnsiDisplay::beginRepaint() {
  const std::uint32_t losses = screenLossCount();
  if (losses == seenLosses_) return false;
  seenLosses_ = losses;
  frame_.clear();
  cursorMoved_ = true;
  const std::optional<TerminalSize> size = terminalSize(out_.fd());
  if (size && terminalTooSmall(*size)) {
    // Whole scroll region, autowrap on, so that the message wraps at the
    // terminal's own width.
    tooSmall_ = true;
    notice_ = "\x1b[r\x1b[?7h\x1b[H\x1b[2J" + terminalTooSmallMessage(*size) + "\x1b[?25h";
    return false;
  }
  tooSmall_ = false;
  notice_.clear();
  if (size) terminalRows_ = std::min(size->rows, 25);
  frame_ = kSetModes;
  frame_ += "\x1b[H\x1b[2J";
  termRow_ = 1;
  termColumn_ = 1;
  return true;
}

void AnsiDisplay::flush() {
  if (tooSmall_) {
    // What the screen drew meanwhile waits for the repaint at the next
    // change of size.
    frame_.clear();
    cursorMoved_ = false;
    termRow_ = 0;
    termColumn_ = 0;
    if (!notice_.empty()) out_.write(notice_);
    notice_.clear();
    return;
  }
  if (frame_.empty() && !cursorMoved_) return;
  std::string out = "\x1b[?25l";
  out += frame_;
  appendPosition(out, cursorRow_, cursorColumn_);
  out += "\x1b[?25h";
  termRow_ = cursorRow_;
  termColumn_ = cursorColumn_;
  frame_.clear();
  cursorMoved_ = false;
  out_.write(out);
}

}  // namespace talvik
