// Test doubles of the console devices: a display that mirrors what it is
// told, a keyboard that hands out a scripted list of keys, and answer lines
// from a list. Header-only, for the tests of every folder.
#ifndef TALVIK_TESTS_SUPPORT_CONSOLE_FAKES_H_
#define TALVIK_TESTS_SUPPORT_CONSOLE_FAKES_H_

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_input.h"

namespace talvik::test_support {

// Keeps its own copy of the 25 x 80 cells, applying every call, and counts
// the rest, so a test can check that the display saw what the logical
// screen holds.
class RecordingDisplay : public Display {
 public:
  RecordingDisplay() { clear(); }

  void clear() override {
    for (auto& r : cells) r.assign(80, ' ');
    ++clears;
  }
  void drawCell(int row, int column, unsigned char ch) override {
    cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
        static_cast<char>(ch);
  }
  void scrollTextArea() override {
    for (std::size_t r = 0; r + 1 < 24; ++r) cells[r] = cells[r + 1];
    cells[23].assign(80, ' ');
    ++scrolls;
  }
  void lineBreak(int row) override { lineBreaks.push_back(row); }
  void placeCursor(int row, int column) override { cursor = {row, column}; }
  void bell() override { ++bells; }
  void flush() override {
    ++flushes;
    shown = cells;
  }
  // Set `lostPicture` to stand for a terminal wiped while the program was
  // stopped: the next showing finds the display blank and repaints it.
  bool beginRepaint() override {
    if (!lostPicture) return false;
    lostPicture = false;
    for (auto& r : cells) r.assign(80, ' ');
    ++repaints;
    return true;
  }

  // Row 1 to 25, 80 characters.
  const std::string& row(int r) const { return cells[static_cast<std::size_t>(r - 1)]; }

  std::array<std::string, 25> cells;
  // The cells as they were at the last flush: what the operator sees.
  std::array<std::string, 25> shown;
  bool lostPicture = false;
  int repaints = 0;
  std::vector<int> lineBreaks;
  std::pair<int, int> cursor{1, 1};
  int clears = 0;
  int scrolls = 0;
  int bells = 0;
  int flushes = 0;
};

// A keyboard with two queues: `typeAhead` holds keys already pressed,
// `later` keys pressed after the current moment (they survive
// discardTypeAhead and count as new keys for waitForNewKey). The value
// kBreakKey in either list stands for Ctrl-Break being pressed there.
//
// When both lists are used up, readKey behaves as if Ctrl-Break were
// pressed (readKey(true) returns nullopt, readKey(false) returns 0) and
// `exhausted` is set, so a test with too few keys ends instead of waiting.
class ScriptedKeyboard : public Keyboard {
 public:
  static constexpr int kBreakKey = -1;

  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::vector<int> keys) : typeAhead(keys.begin(), keys.end()) {}

  // Appends the bytes of `text` to the type-ahead.
  void type(std::string_view text) {
    for (char ch : text) typeAhead.push_back(static_cast<unsigned char>(ch));
  }

  std::optional<int> readKey(bool wakeOnBreak) override {
    for (;;) {
      if (wakeOnBreak && breakPending) return std::nullopt;
      std::deque<int>& from = !typeAhead.empty() ? typeAhead : later;
      if (from.empty()) {
        exhausted = true;
        breakPending = true;
        if (wakeOnBreak) return std::nullopt;
        return 0;
      }
      const int key = from.front();
      from.pop_front();
      if (key == kBreakKey) {
        breakPending = true;
        continue;
      }
      ++keysRead;
      return key;
    }
  }
  void waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) override {
    waits.push_back(timeout);
  }
  void discardTypeAhead() override {
    typeAhead.clear();
    ++discards;
  }
  bool breakRequested() const override { return breakPending; }
  void clearBreakRequest() override { breakPending = false; }

  std::deque<int> typeAhead;
  std::deque<int> later;
  bool breakPending = false;
  bool exhausted = false;
  int keysRead = 0;
  int discards = 0;
  std::vector<std::optional<std::chrono::nanoseconds>> waits;
};

// Answer lines from a list; failure 62 after the last.
class ScriptedLineInput : public LineInput {
 public:
  ScriptedLineInput() = default;
  explicit ScriptedLineInput(std::vector<std::string> all) : lines(std::move(all)) {}

  FailureCode readLine(std::string& line) override {
    if (beforeRead) beforeRead();
    if (next >= lines.size()) return failures::kInputPastEnd;
    line = lines[next++];
    return kNoFailure;
  }

  std::vector<std::string> lines;
  std::size_t next = 0;
  // Called as each read begins, before the line (or the end) is given.
  std::function<void()> beforeRead;
};

// A Console over the fakes above, with its devices at hand.
struct ConsoleRig {
  explicit ConsoleRig(bool interactive = false)
      : console(ConsoleDevices{display, keyboard, &lines, interactive}) {}

  int row() const { return console.screen().row(); }
  int column() const { return console.screen().column(); }

  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  ScriptedLineInput lines;
  Console console;
};

// A row of the logical screen without its trailing blanks.
inline std::string trimmedRow(const Console& console, int row) {
  std::string text = console.screen().rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_CONSOLE_FAKES_H_
