// The console operations of the operator dialogue: printing with the zone
// and fit rules, cursor control, prompted answers with the line editor and
// the field rules, the timed pause and single key reads.
#ifndef TALVIK_CONSOLE_CONSOLE_H_
#define TALVIK_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.h"
#include "console/failure_code.h"
#include "console/keyboard.h"
#include "console/line_input.h"

namespace talvik {

enum class FieldKind { kText, kSingle, kDouble };
enum class PrintSeparator { kZone, kJoin, kEndLine };

// One converted answer field. `text` is set for kText fields; `number` for
// kSingle (the single-precision value, exactly widened) and kDouble fields.
struct AnswerField {
  std::string text;
  double number = 0.0;
};

struct ConsoleDevices {
  Display& display;
  Keyboard& keyboard;
  // Non-null when standard input is redirected: every answer is its next line.
  LineInput* answers = nullptr;
  // Standard input and standard output are both the terminal.
  bool interactive = false;
};

class Console {
 public:
  explicit Console(ConsoleDevices devices);

  void clearScreen();
  // Fails with 5 outside rows 1-25, columns 1-80.
  FailureCode moveCursor(int row, int column);
  void printItem(std::string_view text, PrintSeparator separator);
  void printItem(std::int16_t number, PrintSeparator separator);

  // Prints the prompt (and "? " when questionMark), reads one answer and
  // converts it into `fields.size()` values, asking again with
  // "Redo from start" until the answer fits. Fails only with 62 (end of
  // redirected input) or failures::kBreakRequest.
  FailureCode promptAndRead(std::string_view prompt, bool questionMark,
                            std::span<const FieldKind> fields, std::vector<AnswerField>& values);

  void pauseSeconds(std::int32_t seconds);
  // The oldest key of the type-ahead as a one-character text (code 0 for a
  // key without a character); no echo.
  std::string readKey();

  bool interactive() const;
  // ... implementation state (screen model, keyboard, line editor) ...
};

// Letters a to z become capitals; every other byte stays.
std::string upperCase(std::string_view text);
// Same length and same bytes.
bool textEquals(std::string_view a, std::string_view b);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_CONSOLE_H_
