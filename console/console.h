// The console operations of the operator dialogue: printing with the zone
// and fit rules, cursor control, prompted answers with the line editor and
// the field rules, the timed pause and single key reads.
#ifndef TALVIK_CONSOLE_CONSOLE_H_
#define TALVIK_CONSOLE_CONSOLE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_code.h"
#include "console/answer_fields.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/screen.h"

namespace talvik {

enum class PrintSeparator { kZone, kJoin, kEndLine };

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
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void clearScreen();
  // Fails with 5 outside rows 1-25, columns 1-80.
  FailureCode moveCursor(int row, int column);
  void printItem(std::string_view text, PrintSeparator separator);
  void printItem(std::int16_t number, PrintSeparator separator);

  // Prints the prompt (and "? " when questionMark) at the cursor without the
  // fit test, reads one answer (the line editor, or the next line of the
  // redirected input, at most 255 characters of it, shown as if typed),
  // breaks the line and converts the answer into `fields.size()` values,
  // asking again with "Redo from start" until the answer fits. Fails only
  // with 62 (end of redirected input) or failures::kBreakRequest (Ctrl-C in
  // the answer, or a break request pending when an answer is to be read);
  // `values` is then unchanged.
  // REQUIRES: !fields.empty(); for an answer typed at the keyboard the cursor
  // stands in rows 1 to 24 once the prompt is printed (see editAnswerLine).
  FailureCode promptAndRead(std::string_view prompt, bool questionMark,
                            std::span<const FieldKind> fields, std::vector<AnswerField>& values);

  // Waits pauseDuration(seconds), ended early by the first key pressed
  // after the pause began; the key stays in the type-ahead.
  void pauseSeconds(std::int32_t seconds);
  // The oldest key of the type-ahead as a one-character text (code 0 for a
  // key without a character); no echo.
  std::string readKey();

  bool interactive() const;

  // Services of the fatal report and the break report.
  // Prints text at the cursor without the fit test; it wraps at column 80.
  void printText(std::string_view text);
  void lineBreak();
  void discardTypeAhead();
  // Shows the cursor and flushes the display.
  void flush();

  // The logical screen, for tests and reports: rows, cells and cursor.
  const Screen& screen() const { return screen_; }

 private:
  // Reads one answer line (editor or redirected input), ending with the
  // line break after it.
  FailureCode readAnswer(std::string& answer);

  Screen screen_;
  Keyboard& keyboard_;
  LineInput* answers_;
  bool interactive_;
};

inline constexpr std::int32_t kUnlimitedPauseSeconds = 131072;
inline constexpr std::int64_t kTimerClockHz = 1193182;
inline constexpr std::int64_t kTimerDivisor = 65536;

// The length of a timed pause: n ticks of the 18.2 Hz system timer (1193182
// / 65536 Hz) with n = 18 x seconds + seconds / 5 rounded (3 or 4 fifths
// round up). nullopt (no limit) for 0, negative counts and 131072 or more.
std::optional<std::chrono::nanoseconds> pauseDuration(std::int32_t seconds);

// Same length and same bytes.
bool textEquals(std::string_view a, std::string_view b);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_CONSOLE_H_
