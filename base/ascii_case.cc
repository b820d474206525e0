/*
 * Both functions handle one byte at a time through upperCaseLetter, so lengths never change and a
 * zero byte counts like any other.
 */
#include "base/ascii_case.h"

namespace talvik {

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = upperCaseLetter(ch);
  return result;
}

bool equalsUpperCased(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperCaseLetter(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace talvik
