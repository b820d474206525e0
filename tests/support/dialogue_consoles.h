// A console over test devices for the dialogue tests: answers from a list
// (redirected-input mode) or keys from a script, and a display that keeps
// the lines scrolled off the top so a whole session can be read back.
#ifndef TALVIK_TESTS_SUPPORT_DIALOGUE_CONSOLES_H_
#define TALVIK_TESTS_SUPPORT_DIALOGUE_CONSOLES_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/console_fakes.h"

namespace talvik::test_support {

inline std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Keeps every line that leaves the screen, by scrolling or clearing.
class ScrollbackDisplay : public RecordingDisplay {
 public:
  void clear() override {
    keepScreen();
    RecordingDisplay::clear();
  }
  void scrollTextArea() override {
    history.push_back(withoutTrailingBlanks(cells[0]));
    RecordingDisplay::scrollTextArea();
  }

  // Every line shown so far, in order, without trailing blanks; trailing
  // empty rows of the current screen are left out.
  std::vector<std::string> lines() const {
    std::vector<std::string> all = history;
    appendScreen(all);
    return all;
  }

  std::vector<std::string> history;

 private:
  void keepScreen() { appendScreen(history); }
  void appendScreen(std::vector<std::string>& to) const {
    std::size_t end = 24;
    while (end > 0 && withoutTrailingBlanks(cells[end - 1]).empty()) --end;
    for (std::size_t r = 0; r < end; ++r) to.push_back(withoutTrailingBlanks(cells[r]));
  }
};

// A console whose answers are lines of a list, as with redirected input.
struct AnsweringConsole {
  explicit AnsweringConsole(std::vector<std::string> lines) : answers(std::move(lines)) {}

  ScrollbackDisplay display;
  ScriptedKeyboard keyboard;
  ScriptedLineInput answers;
  Console console{ConsoleDevices{display, keyboard, &answers, false}};

  std::vector<std::string> lines() const { return display.lines(); }
  bool allAnswersRead() const { return answers.next == answers.lines.size(); }
};

// A console on a keyboard: answers are typed key by key.
struct TypingConsole {
  ScrollbackDisplay display;
  ScriptedKeyboard keyboard;
  Console console{ConsoleDevices{display, keyboard, nullptr, false}};
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_DIALOGUE_CONSOLES_H_
