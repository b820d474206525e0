// Splitting one answer line into its fields and converting them.
//
// Before every field, blanks (space, tab, line feed) are skipped. A Text
// field is either quoted (everything up to the next double quote, or to the
// end of the line without one; then blanks, then a comma or the end) or
// plain (up to the next comma or the end, trailing spaces removed, tabs
// kept). A number field is a number (see answer_number.h), then blanks, then
// a comma or the end. The answer fits when every field converts, the last
// ends at the end of the line and every earlier one at a comma.
#ifndef TALVIK_CONSOLE_ANSWER_FIELDS_H_
#define TALVIK_CONSOLE_ANSWER_FIELDS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_code.h"

namespace talvik {

enum class FieldKind { kText, kSingle, kDouble };

// One converted answer field. `text` is set for kText fields; `number` for
// kSingle (the single-precision value, exactly widened) and kDouble fields.
struct AnswerField {
  std::string text;
  double number = 0.0;
};

struct AnswerSplit {
  bool accepted = false;
  // For a rejection caused by a number: failures::kOverflow or
  // failures::kTypeMismatch, shown before "Redo from start". None for a
  // rejection of the field layout.
  FailureCode failure;
};

// Fills `values` with one entry per field when the answer fits.
// REQUIRES: !fields.empty().
AnswerSplit splitAnswer(std::string_view answer, std::span<const FieldKind> fields,
                        std::vector<AnswerField>& values);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_ANSWER_FIELDS_H_
