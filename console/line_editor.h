// The line editor of typed answers. The answer is shown from where the
// cursor stood when the answer began and wraps over further lines as it
// grows; when it grows past row 24 the text area scrolls.
//
// Keys: a character (control characters included) is taken as typed, in
// overwrite mode (every answer starts in it) replacing the one under the
// cursor, in insert mode pushing the rest right; at most 255 characters, the
// bell sounds for one more. Insert switches the mode; Left, Right, Home and
// End move the cursor; Backspace (8 or 127) erases before the cursor, Delete
// under it; Esc erases the answer; Enter accepts the whole answer; Ctrl-C is
// a break request. Keys without a character other than these are ignored.
#ifndef TALVIK_CONSOLE_LINE_EDITOR_H_
#define TALVIK_CONSOLE_LINE_EDITOR_H_

#include <cstddef>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"

namespace talvik {

inline constexpr std::size_t kMaxAnswerLength = 255;

// The answer being typed and where it stands on the screen.
struct AnswerLine {
  std::string text;
  std::size_t cursor = 0;  // 0 to text.size()
  bool insertMode = false;
  int startRow = 1;        // where the first character goes ...
  int startColumn = 1;     // ... 1 to 81 (81: the next line's column 1)
  int rowsUsed = 1;        // rows from startRow that the answer occupies
  std::size_t shown = 0;   // characters drawn on the screen
};

// Editing operations on the text alone. Each returns the index of the first
// character whose cell must be redrawn (text.size() or more: none).
std::size_t typeCharacter(AnswerLine& line, unsigned char ch, bool& refused);
std::size_t eraseBeforeCursor(AnswerLine& line);
std::size_t eraseUnderCursor(AnswerLine& line);
std::size_t eraseAnswer(AnswerLine& line);

// Where character `index` of the answer stands (an index at the end of the
// answer after column 80 is shown at column 81 of the row before).
struct ScreenPosition {
  int rowOffset;  // rows below startRow
  int column;     // 1 to 81
};
ScreenPosition positionOf(const AnswerLine& line, std::size_t index);

enum class EditOutcome { kAccepted, kBreakRequest };

// Reads keys with Keyboard::readKey(true) until Enter (the cursor then stands
// after the answer's last character), Ctrl-C (likewise) or a pending
// Ctrl-Break (the cursor stays where it is). Prints no line break.
// REQUIRES: the cursor stands in the text area (row 1 to 24). Row 25 does not
// scroll with the text area, so an answer begun there that wraps would be
// drawn over itself.
EditOutcome editAnswerLine(Screen& screen, Keyboard& keyboard, std::string& answer);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_LINE_EDITOR_H_
