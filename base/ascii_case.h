// Letter case as the files and the operator's answers know it: only the
// ASCII letters a to z have a capital, whatever the host's locale; every
// other byte, code page 437's accented letters among them, stays as it is.
#ifndef TALVIK_BASE_ASCII_CASE_H_
#define TALVIK_BASE_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace talvik {

// The capital of a to z; every other byte as it is.
constexpr char upperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Letters a to z become capitals; every other byte stays.
std::string upperCase(std::string_view text);

// Whether `text` is `upper` with any of its letters a to z in either case.
// REQUIRES: `upper` holds no letter a to z.
bool equalsUpperCased(std::string_view text, std::string_view upper);

}  // namespace talvik

#endif  // TALVIK_BASE_ASCII_CASE_H_
