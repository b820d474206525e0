// Fuzz target: keys typed into answers, straight into the line editor and
// through the console's prompted answers.
//
// Byte 0 chooses the field kinds, bytes 1 and 2 the cursor where the first
// answer begins; the rest is the key script: 0xF7 to 0xFF the named keys
// Left to Other, 0xF6 a Ctrl-Break, 0xF5 makes the next byte a character,
// any other byte is the character itself. When the script runs out the fake
// keyboard acts as a Ctrl-Break, so every answer ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key.h"
#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using fuzz::require;
using test_support::RecordingDisplay;
using test_support::ScriptedKeyboard;

std::vector<int> keyScript(const std::uint8_t* data, std::size_t size) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte >= 0xF7) {
      keys.push_back(kKeyLeft + (byte - 0xF7));
    } else if (byte == 0xF6) {
      keys.push_back(ScriptedKeyboard::kBreakKey);
    } else if (byte == 0xF5 && i + 1 < size) {
      keys.push_back(data[++i]);
    } else {
      keys.push_back(byte);
    }
  }
  return keys;
}

// Hands out the scripted keys and remembers the ones read.
class LoggingKeyboard : public Keyboard {
 public:
  explicit LoggingKeyboard(std::vector<int> keys) : script(std::move(keys)) {}
  std::optional<int> readKey(bool wakeOnBreak) override {
    const std::optional<int> key = script.readKey(wakeOnBreak);
    if (key) read.push_back(*key);
    return key;
  }
  void waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) override {
    script.waitForNewKey(timeout);
  }
  void discardTypeAhead() override { script.discardTypeAhead(); }
  bool breakRequested() const override { return script.breakRequested(); }
  void clearBreakRequest() override { script.clearBreakRequest(); }

  ScriptedKeyboard script;
  std::vector<int> read;
};

// The answer the keys make, worked out on the text alone.
struct TypedAnswer {
  std::string text;
  std::size_t cursor = 0;
  bool insertMode = false;
  int bells = 0;

  void press(int key) {
    switch (key) {
      case kKeyEnter:
      case kKeyCtrlC: return;  // the answer ends as it stands
      case kKeyEscape: text.clear(); cursor = 0; return;
      case kKeyBackspace:
      case 127:
        if (cursor > 0) text.erase(--cursor, 1);
        return;
      case kKeyDelete:
        if (cursor < text.size()) text.erase(cursor, 1);
        return;
      case kKeyLeft: if (cursor > 0) --cursor; return;
      case kKeyRight: if (cursor < text.size()) ++cursor; return;
      case kKeyHome: cursor = 0; return;
      case kKeyEnd: cursor = text.size(); return;
      case kKeyInsert: insertMode = !insertMode; return;
      default: break;
    }
    if (!hasCharacter(key)) return;
    if (!insertMode && cursor < text.size()) {
      text[cursor++] = static_cast<char>(key);
    } else if (text.size() == kMaxAnswerLength) {
      ++bells;
    } else {
      text.insert(cursor++, 1, static_cast<char>(key));
    }
  }
};

// Cell of character `index` of an answer that starts at (row, column).
std::pair<int, int> cellOf(int row, int column, std::size_t index) {
  const std::size_t offset = static_cast<std::size_t>(column - 1) + index;
  return {row + static_cast<int>(offset / kLineWidth), static_cast<int>(offset % kLineWidth) + 1};
}

// Answers typed straight into the editor until the script ends. Before each
// answer the cursor stands in front of nothing but blanks.
void editAnswers(const std::uint8_t* data, std::size_t size, int row, int column) {
  RecordingDisplay display;
  Screen screen(display);
  LoggingKeyboard keyboard(keyScript(data, size));
  screen.setCursor(row, column);
  for (;;) {
    const int startColumn = screen.column();
    const int startRow = screen.row();
    const std::uint64_t scrollsBefore = screen.scrollCount();
    const int bellsBefore = display.bells;
    keyboard.read.clear();
    std::string answer = "\x01(none)";
    const EditOutcome outcome = editAnswerLine(screen, keyboard, answer);
    fuzz::requireSoundScreen(screen, false);
    fuzz::requireDisplayMirrors(screen, display);

    TypedAnswer typed;
    for (int key : keyboard.read) typed.press(key);
    require(display.bells - bellsBefore == typed.bells);
    const bool ended = !keyboard.read.empty() &&
                       (keyboard.read.back() == kKeyEnter || keyboard.read.back() == kKeyCtrlC);
    require((outcome == EditOutcome::kAccepted) == (ended && keyboard.read.back() == kKeyEnter));
    if (!ended) {
      require(answer == "\x01(none)");
      return;  // a Ctrl-Break: the program's break report follows
    }
    require(answer.size() <= kMaxAnswerLength);
    require(answer == typed.text);

    // The answer stands where it began (moved up by the scrolls), the cursor
    // after it, and nothing but blanks follows it.
    const int shiftedRow = startRow - static_cast<int>(screen.scrollCount() - scrollsBefore);
    require(shiftedRow >= 1);
    for (std::size_t i = 0; i < answer.size(); ++i) {
      const auto [r, c] = cellOf(shiftedRow, startColumn, i);
      require(screen.cell(r, c) == static_cast<unsigned char>(answer[i]));
    }
    auto [endRow, endColumn] = cellOf(shiftedRow, startColumn, answer.size());
    if (endColumn == 1 && (startColumn - 1) + answer.size() > 0) {
      --endRow;
      endColumn = kLineWidth + 1;
    }
    require(screen.row() == endRow && screen.column() == endColumn);
    for (int r = endRow; r <= kTextAreaRows; ++r) {
      for (int c = r == endRow ? endColumn : 1; c <= kLineWidth; ++c) {
        require(screen.cell(r, c) == ' ');
      }
    }
    screen.lineBreak();
  }
}

// Answers to prompts through the console until the script ends.
void promptAnswers(const std::uint8_t* data, std::size_t size, int row, int column,
                   const std::vector<FieldKind>& fields) {
  RecordingDisplay display;
  ScriptedKeyboard keyboard(keyScript(data, size));
  Console console(ConsoleDevices{display, keyboard, nullptr, true});
  require(console.moveCursor(row, column).ok());
  while (!keyboard.exhausted) {
    std::vector<AnswerField> values;
    const FailureCode result = console.promptAndRead("ANSWER", true, fields, values);
    fuzz::requireSoundScreen(console.screen(), false);
    fuzz::requireDisplayMirrors(console.screen(), display);
    if (result.ok()) {
      require(values.size() == fields.size());
    } else {
      require(result == failures::kBreakRequest && values.empty());
      keyboard.clearBreakRequest();
    }
  }
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size < 3) return 0;
  const int row = 1 + data[1] % kTextAreaRows;
  const int column = 1 + data[2] % (kLineWidth + 1);
  editAnswers(data + 3, size - 3, row, column);
  promptAnswers(data + 3, size - 3, row, column > kLineWidth ? kLineWidth : column,
                fuzz::fieldsOf(data[0]));
  return 0;
}
