// Fuzz target: an operator's answer split into fields, and the numbers in it.
// The first byte chooses one to four field kinds; the rest is the answer.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_fields.h"
#include "console/answer_number.h"
#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using fuzz::require;

// The entry point turns byte 0 into field kinds and takes the remaining bytes as one answer, which
// it puts through the splitter, the console prompt and the number reader. The checks either test
// properties of a result or compare two routes to the same result, and a broken one traps at once.
// They share no state. checkPromptedAnswer takes its expected values from splitAnswer, whose own
// results checkSplit examines beforehand.
bool isNumberBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// Two failed readings match on their failure code alone. The end positions are left out because
// removing blanks shifts them.
bool sameReading(const NumberReading& a, const NumberReading& b) {
  return a.failure == b.failure && (a.failure.failed() || a.value == b.value);
}

void checkReading(std::string_view text, std::size_t start) {
  const NumberReading reading = readNumber(text, start);
  require(reading.end >= start && reading.end <= text.size());
  require(reading.failure == kNoFailure || reading.failure == failures::kOverflow ||
          reading.failure == failures::kTypeMismatch);
  if (reading.failure.failed()) return;
  require(std::isfinite(reading.value));
  // -0.0 compares equal to 0.0, so only the sign bit can show a negative zero.
  require(reading.value != 0.0 || !std::signbit(reading.value));
  // When nothing was consumed, end equals start, and at start 0 the index end - 1 would wrap. A
  // reading that ends in '%' must be a whole number from -32768 to 32767.
  if (reading.end > start && text[reading.end - 1] == '%') {
    require(reading.value == std::nearbyint(reading.value));
    require(reading.value >= -32768.0 && reading.value <= 32767.0);
  }
  float single = 0.0f;
  const FailureCode rounding = roundToSingle(reading.value, single);
  if (rounding.failed()) {
    // Checked in one direction only: a double just above FLT_MAX can still round down to it, so a
    // larger magnitude need not overflow.
    require(rounding == failures::kOverflow && std::fabs(reading.value) > FLT_MAX);
  } else {
    require(std::isfinite(single) && single == static_cast<float>(reading.value));
  }
}

// Blanks stand anywhere in a decimal number without changing it.
void checkBlanksIgnored(std::string_view text) {
  // Leading blanks are skipped so that " &" is still recognised as a radix form. For an answer of
  // blanks alone, first equals the size and must not be used as an index.
  const std::size_t first = std::find_if_not(text.begin(), text.end(), isNumberBlank) - text.begin();
  if (first < text.size() && text[first] == '&') return;  // no blanks inside a radix form
  std::string packed(text);
  packed.erase(std::remove_if(packed.begin(), packed.end(), isNumberBlank), packed.end());
  require(sameReading(readNumber(text, 0), readNumber(packed, 0)));
}

void checkSplit(std::string_view answer, const std::vector<FieldKind>& fields) {
  // Seven marked entries, more than the four fields there can be, so that a rejected split shows
  // if it resized or overwrote the caller's values.
  const std::vector<AnswerField> before(7, AnswerField{"unchanged", 7.0});
  std::vector<AnswerField> values = before;
  const AnswerSplit split = splitAnswer(answer, fields, values);
  // A rejection may carry kNoFailure, so `accepted` decides the branch, not the failure code.
  if (!split.accepted) {
    require(split.failure == kNoFailure || split.failure == failures::kOverflow ||
            split.failure == failures::kTypeMismatch);
    require(values.size() == before.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      require(values[i].text == before[i].text && values[i].number == before[i].number);
    }
    return;
  }
  require(split.failure == kNoFailure);
  require(values.size() == fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const AnswerField& value = values[f];
    if (fields[f] == FieldKind::kText) {
      require(value.text.size() <= answer.size());
      require(value.text.empty() || answer.find(value.text) != std::string_view::npos);
      continue;
    }
    require(std::isfinite(value.number));
    require(value.number != 0.0 || !std::signbit(value.number));
    if (fields[f] == FieldKind::kSingle) {
      // A single is held in a double, so narrowing and widening it must give it back exactly. The
      // double 0.1 would not pass, but 0.1f widened would.
      require(static_cast<double>(static_cast<float>(value.number)) == value.number);
    }
  }
}

// The same answer as a line of redirected input, through the console: the
// editor's 255-character limit applies, and a rejected answer asks again,
// which ends the input.
void checkPromptedAnswer(std::string_view answer, const std::vector<FieldKind>& fields) {
  test_support::ConsoleRig rig;
  rig.lines.lines = {std::string(answer)};
  std::vector<AnswerField> values;
  const FailureCode result = rig.console.promptAndRead("ANSWER", true, fields, values);
  fuzz::requireSoundScreen(rig.console.screen(), false);
  std::vector<AnswerField> expected;
  // The expected split sees only the first kMaxAnswerLength characters, as the console does;
  // substr leaves a shorter answer whole.
  const AnswerSplit split = splitAnswer(answer.substr(0, kMaxAnswerLength), fields, expected);
  if (!split.accepted) {
    require(result == failures::kInputPastEnd && values.empty());
    return;
  }
  require(result.ok() && values.size() == fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    require(values[f].text == expected[f].text && values[f].number == expected[f].number);
  }
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size == 0) return 0;
  const std::vector<FieldKind> fields = fuzz::fieldsOf(data[0]);
  const std::string_view answer = fuzz::textOf(data + 1, size - 1);
  checkSplit(answer, fields);
  checkPromptedAnswer(answer, fields);
  // The bound is inclusive, so short answers are also read from their very end: "abc" is read from
  // 0, 1, 2 and 3.
  for (std::size_t start = 0; start <= std::min<std::size_t>(answer.size(), 4); ++start) {
    checkReading(answer, start);
  }
  checkBlanksIgnored(answer);
  return 0;
}
