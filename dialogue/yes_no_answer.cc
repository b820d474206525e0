/*
 * Makes an empty answer count as "N" before answers are compared.
 */
#include "dialogue/yes_no_answer.h"

#include "base/ascii_case.h"
#include "console/console.h"

namespace talvik {

std::string yesNoAnswer(std::string_view typed) {
  if (typed.empty()) return "N";
  return upperCase(typed);
}

}  // namespace talvik
