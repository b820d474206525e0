/*
 * Words a count with its noun or verb; the numeric countText goes through the text one, so both
 * share one plural rule.
 */
#include "database/format/count_text.h"

namespace talvik {

std::string countText(std::string_view count, std::string_view noun) {
  std::string text(count);
  text += ' ';
  text += noun;
  // Compared as text, so "1.0" would take the "s" too.
  if (count != "1") text += 's';
  return text;
}

std::string countText(std::uint64_t count, std::string_view noun) {
  return countText(std::to_string(count), noun);
}

const char* isOrAre(std::string_view count) { return count == "1" ? "is" : "are"; }

const char* isOrAre(std::uint64_t count) { return count == 1 ? "is" : "are"; }

}  // namespace talvik
