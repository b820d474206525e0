/*
 * Lets the operator type and edit one answer on the screen. editAnswerLine takes a key at a time
 * and applies it to an AnswerLine; the editing functions change only the text and cursor and
 * return the first index to draw again. redraw then updates the cells from that index, and
 * placeCursor moves the screen cursor. Rows are kept relative to startRow, which moves up when the
 * text area scrolls.
 */
#include "console/line_editor.h"

#include <algorithm>

#include "console/key.h"

namespace talvik {
namespace {

// Needs its own case in editAnswerLine, because 127 lies in the character range and would
// otherwise be typed into the answer.
constexpr int kKeyRubout = 127;

// Makes row `rowOffset` of the answer exist by breaking lines below the last
// row used; the text area scrolls when that happens on row 24.
void reachRow(Screen& screen, AnswerLine& line, int rowOffset) {
  while (rowOffset >= line.rowsUsed) {
    screen.setCursor(line.startRow + line.rowsUsed - 1, kLineWidth + 1);
    const auto before = screen.scrollCount();
    screen.lineBreak();
    // A scroll carries the answer up with it. Starting on row 24, the first wrap scrolls once:
    // startRow becomes 23 and the new row is again 24.
    line.startRow -= static_cast<int>(screen.scrollCount() - before);
    ++line.rowsUsed;
  }
}

void redraw(Screen& screen, AnswerLine& line, std::size_t from) {
  // Going on to the old length blanks cells the text no longer fills: "abc" cut to "ab" draws
  // index 2 as a space.
  const std::size_t end = std::max(line.text.size(), line.shown);
  for (std::size_t i = from; i < end; ++i) {
    const std::size_t offset = static_cast<std::size_t>(line.startColumn - 1) + i;
    const int rowOffset = static_cast<int>(offset / kLineWidth);
    // Must come before putCell, since it may change startRow.
    reachRow(screen, line, rowOffset);
    const unsigned char ch = i < line.text.size() ? static_cast<unsigned char>(line.text[i]) : ' ';
    screen.putCell(line.startRow + rowOffset, static_cast<int>(offset % kLineWidth) + 1, ch);
  }
  line.shown = line.text.size();
}

void placeCursor(Screen& screen, AnswerLine& line) {
  const ScreenPosition at = positionOf(line, line.cursor);
  reachRow(screen, line, at.rowOffset);
  screen.setCursor(line.startRow + at.rowOffset, at.column);
}

}  // namespace

std::size_t typeCharacter(AnswerLine& line, unsigned char ch, bool& refused) {
  refused = false;
  const char c = static_cast<char>(ch);
  // Overwriting does not lengthen the text, so it still works at 255 characters.
  if (!line.insertMode && line.cursor < line.text.size()) {
    line.text[line.cursor] = c;
  } else if (line.text.size() >= kMaxAnswerLength) {
    refused = true;
    return line.text.size();
  } else {
    line.text.insert(line.cursor, 1, c);
  }
  return line.cursor++;
}

std::size_t eraseBeforeCursor(AnswerLine& line) {
  if (line.cursor == 0) return line.text.size();
  line.text.erase(--line.cursor, 1);
  return line.cursor;
}

std::size_t eraseUnderCursor(AnswerLine& line) {
  if (line.cursor >= line.text.size()) return line.text.size();
  line.text.erase(line.cursor, 1);
  return line.cursor;
}

std::size_t eraseAnswer(AnswerLine& line) {
  line.text.clear();
  line.cursor = 0;
  return 0;
}

ScreenPosition positionOf(const AnswerLine& line, std::size_t index) {
  const std::size_t offset = static_cast<std::size_t>(line.startColumn - 1) + index;
  // Ten characters from column 71 end at offset 80, giving column 81 of the same row; no new row
  // is opened until a character needs it. The offset > 0 test keeps an empty answer at column 1
  // from getting row -1.
  if (index == line.text.size() && offset > 0 && offset % kLineWidth == 0) {
    return {static_cast<int>(offset / kLineWidth) - 1, kLineWidth + 1};
  }
  return {static_cast<int>(offset / kLineWidth), static_cast<int>(offset % kLineWidth) + 1};
}

EditOutcome editAnswerLine(Screen& screen, Keyboard& keyboard, std::string& answer) {
  AnswerLine line;
  line.startRow = screen.row();
  line.startColumn = screen.column();
  for (;;) {
    screen.show();
    const std::optional<int> key = keyboard.readKey(true);
    // `answer` is left untouched here, unlike after Ctrl-C.
    if (!key) return EditOutcome::kBreakRequest;
    std::size_t changed = line.text.size() + line.shown + 1;  // nothing to redraw
    switch (*key) {
      case kKeyEnter:
      case kKeyCtrlC:
        line.cursor = line.text.size();
        placeCursor(screen, line);
        answer = line.text;
        return *key == kKeyEnter ? EditOutcome::kAccepted : EditOutcome::kBreakRequest;
      case kKeyEscape: changed = eraseAnswer(line); break;
      case kKeyBackspace:
      case kKeyRubout: changed = eraseBeforeCursor(line); break;
      case kKeyDelete: changed = eraseUnderCursor(line); break;
      // The cursor is unsigned, so stepping left from 0 would wrap to a huge index.
      case kKeyLeft: line.cursor -= line.cursor > 0 ? 1 : 0; break;
      case kKeyRight: line.cursor += line.cursor < line.text.size() ? 1 : 0; break;
      case kKeyHome: line.cursor = 0; break;
      case kKeyEnd: line.cursor = line.text.size(); break;
      case kKeyInsert: line.insertMode = !line.insertMode; break;
      default:
        if (hasCharacter(*key)) {
          bool refused = false;
          changed = typeCharacter(line, static_cast<unsigned char>(*key), refused);
          if (refused) screen.bell();
        }
        break;
    }
    redraw(screen, line, changed);
    placeCursor(screen, line);
  }
}

}  // namespace talvik
