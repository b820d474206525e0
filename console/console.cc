#include "console/console.h"

#include "base/failure_table.h"
#include "console/answer_fields.h"
#include "console/key.h"
#include "console/line_editor.h"

namespace talvik {

Console::Console(ConsoleDevices devices)
    : screen_(devices.display),
      keyboard_(devices.keyboard),
      answers_(devices.answers),
      interactive_(devices.interactive) {
  // A device that waits while the terminal lost its picture has the screen
  // shown again; showing redraws what the display lost.
  keyboard_.setRedraw([this] { screen_.show(); });
  if (answers_ != nullptr) answers_->setRedraw([this] { screen_.show(); });
}

Console::~Console() {
  keyboard_.setRedraw({});
  if (answers_ != nullptr) answers_->setRedraw({});
}

void Console::clearScreen() {
  screen_.clear();
  screen_.show();
}

FailureCode Console::moveCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kLineWidth) {
    return failures::kIllegalFunctionCall;
  }
  screen_.setCursor(row, column);
  screen_.show();
  return kNoFailure;
}

void Console::printItem(std::string_view text, PrintSeparator separator) {
  const int room = kLineWidth - screen_.columnsUsed();
  if (screen_.column() != 1 && static_cast<int>(text.size()) > room) screen_.lineBreak();
  screen_.write(text);
  switch (separator) {
    case PrintSeparator::kJoin: break;
    case PrintSeparator::kEndLine: screen_.lineBreak(); break;
    case PrintSeparator::kZone: {
      const int used = screen_.columnsUsed();
      const int padding = kZoneWidth - used % kZoneWidth;
      if (kLineWidth - used < padding + kZoneWidth) {
        screen_.lineBreak();
      } else {
        screen_.write(std::string(static_cast<std::size_t>(padding), ' '));
      }
      break;
    }
  }
  screen_.show();
}

void Console::printItem(std::int16_t number, PrintSeparator separator) {
  const int value = number;
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  printItem(text, separator);
}

FailureCode Console::readAnswer(std::string& answer) {
  if (keyboard_.breakRequested()) return failures::kBreakRequest;
  if (answers_ != nullptr) {
    // The prompt reaches the operator (or the script that waits for it)
    // before the wait for its answer; and the output of a long run of
    // rejected answers goes out as it comes instead of piling up.
    screen_.show();
    const FailureCode read = answers_->readLine(answer);
    if (read.failed()) return read;
    // A typed answer holds at most 255 characters; the editor would refuse
    // the rest of the line, so it is dropped.
    if (answer.size() > kMaxAnswerLength) answer.resize(kMaxAnswerLength);
    screen_.write(answer);
  } else if (editAnswerLine(screen_, keyboard_, answer) == EditOutcome::kBreakRequest) {
    screen_.show();
    return failures::kBreakRequest;
  }
  screen_.lineBreak();
  return kNoFailure;
}

FailureCode Console::promptAndRead(std::string_view prompt, bool questionMark,
                                   std::span<const FieldKind> fields,
                                   std::vector<AnswerField>& values) {
  for (;;) {
    screen_.write(prompt);
    if (questionMark) screen_.write("? ");
    std::string answer;
    const FailureCode read = readAnswer(answer);
    if (read.failed()) return read;
    const AnswerSplit split = splitAnswer(answer, fields, values);
    if (split.accepted) {
      screen_.show();
      return kNoFailure;
    }
    screen_.lineBreak();
    if (split.failure.failed()) {
      screen_.write(failureText(split.failure));
      screen_.lineBreak();
    }
    screen_.write(consoleMessage(console_messages::kRedoFromStart));
    screen_.lineBreak();
  }
}

std::optional<std::chrono::nanoseconds> pauseDuration(std::int32_t seconds) {
  if (seconds <= 0 || seconds >= kUnlimitedPauseSeconds) return std::nullopt;
  // 18.2 ticks a second: 18 per second plus one per fifth of a second rounded.
  const std::int64_t s = seconds;
  const std::int64_t ticks = 18 * s + s / 5 + (s % 5 >= 3 ? 1 : 0);
  // One tick is 65536 / 1193182 s.
  const std::int64_t scaled = ticks * kTimerDivisor;
  const std::int64_t wholeSeconds = scaled / kTimerClockHz;
  const std::int64_t rest = scaled % kTimerClockHz;
  return std::chrono::nanoseconds(wholeSeconds * 1'000'000'000 +
                                  rest * 1'000'000'000 / kTimerClockHz);
}

void Console::pauseSeconds(std::int32_t seconds) {
  screen_.show();
  keyboard_.waitForNewKey(pauseDuration(seconds));
}

std::string Console::readKey() {
  screen_.show();
  const std::optional<int> key = keyboard_.readKey(false);
  const int code = key && hasCharacter(*key) ? *key : 0;
  return std::string(1, static_cast<char>(code));
}

bool Console::interactive() const { return interactive_; }

void Console::printText(std::string_view text) {
  screen_.write(text);
  screen_.show();
}

void Console::lineBreak() {
  screen_.lineBreak();
  screen_.show();
}

void Console::discardTypeAhead() { keyboard_.discardTypeAhead(); }

void Console::flush() { screen_.show(); }

bool textEquals(std::string_view a, std::string_view b) { return a == b; }

}  // namespace talvik
