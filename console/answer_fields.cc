/*
 * Walks an answer line from left to right with a single index, converting one field at a time and
 * then checking the separator behind it. The helpers return the index where the walk goes on, and
 * numbers go through readNumber and, for singles, roundToSingle. Results gather in a local vector,
 * so a rejected line leaves the caller's values untouched.
 */
#include "console/answer_fields.h"

#include "console/answer_number.h"

namespace talvik {
namespace {

bool isFieldBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

std::size_t skipFieldBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isFieldBlank(text[i])) ++i;
  return i;
}

// Reads a Text field starting at `i` (blanks already skipped); returns the
// index where a comma or the end of the line is due.
std::size_t readText(std::string_view text, std::size_t i, std::string& value) {
  if (i < text.size() && text[i] == '"') {
    const std::size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos) {
      value.assign(text.substr(i + 1));
      return text.size();
    }
    value.assign(text.substr(i + 1, close - i - 1));
    return skipFieldBlanks(text, close + 1);
  }
  // A quote matters only as the first character, so a"b is plain text and keeps its quote.
  std::size_t end = text.find(',', i);
  if (end == std::string_view::npos) end = text.size();
  std::size_t last = end;
  while (last > i && text[last - 1] == ' ') --last;
  value.assign(text.substr(i, last - i));
  return end;
}

}  // namespace

AnswerSplit splitAnswer(std::string_view answer, std::span<const FieldKind> fields,
                        std::vector<AnswerField>& values) {
  std::vector<AnswerField> read(fields.size());
  std::size_t i = 0;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    i = skipFieldBlanks(answer, i);
    if (fields[f] == FieldKind::kText) {
      i = readText(answer, i, read[f].text);
    } else {
      const NumberReading reading = readNumber(answer, i);
      // This returns before the separator is checked, so "1.5%," reports the type mismatch and not
      // a layout rejection.
      if (reading.failure.failed()) return {false, reading.failure};
      if (fields[f] == FieldKind::kSingle) {
        float single = 0.0f;
        const FailureCode rounding = roundToSingle(reading.value, single);
        if (rounding.failed()) return {false, rounding};
        read[f].number = single;
      } else {
        read[f].number = reading.value;
      }
      i = skipFieldBlanks(answer, reading.end);
    }
    const bool last = f + 1 == fields.size();
    // With one Text field, "a,b" stops at index 1 of 3 and is rejected, because the last field
    // must use up the line.
    if (last ? i != answer.size() : (i >= answer.size() || answer[i] != ',')) {
      return {false, kNoFailure};
    }
    ++i;  // the comma
  }
  values = std::move(read);
  return {true, kNoFailure};
}

}  // namespace talvik
