/*
 * Turns screen calls into text gathered in pending_, which reaches the descriptor only at flush().
 * Each call compares its position with lineRow_ and lineColumns_ to choose between padding, ending
 * lines and starting a new one.
 */
#include "console/posix/transcript_display.h"

#include "console/posix/fd_io.h"

namespace talvik {

TranscriptDisplay::TranscriptDisplay(int fd, GlyphStyle style) : out_(fd), style_(style) {}

void TranscriptDisplay::endLine() {
  pending_ += '\n';
  wroteAnything_ = true;
  ++lineRow_;
  lineColumns_ = 0;
}

void TranscriptDisplay::clear() {
  if (lineColumns_ > 0) endLine();
  if (wroteAnything_) pending_ += '\n';
  lineRow_ = 1;
  lineColumns_ = 0;
}

void TranscriptDisplay::drawCell(int row, int column, unsigned char ch) {
  if (row > lineRow_) {
    while (lineRow_ < row) endLine();
  } else if (row < lineRow_ || column <= lineColumns_) {
    if (lineColumns_ > 0) endLine();
    lineRow_ = row;
  }
  // The branches above leave lineColumns_ below column, so the count cannot be negative: column 5
  // after 2 written gives 2 blanks.
  pending_.append(static_cast<std::size_t>(column - 1 - lineColumns_), ' ');
  appendGlyph(pending_, ch, style_);
  wroteAnything_ = true;
  lineColumns_ = column;
}

// A break on row 24 leaves lineRow_ at 25; stepping back lets row 24 continue without an empty
// line.
void TranscriptDisplay::scrollTextArea() { --lineRow_; }

void TranscriptDisplay::lineBreak(int row) {
  if (row > lineRow_) {
    while (lineRow_ < row) endLine();
  } else if (row < lineRow_) {
    if (lineColumns_ > 0) endLine();
    lineRow_ = row;
  }
  endLine();
}

void TranscriptDisplay::placeCursor(int /*row*/, int /*column*/) {}

void TranscriptDisplay::bell() {}

void TranscriptDisplay::flush() {
  if (pending_.empty()) return;
  out_.write(pending_);
  pending_.clear();
}

void TranscriptDisplay::finish() {
  if (lineColumns_ > 0) endLine();
  flush();
}

}  // namespace talvik
