// Numbers as the shortest text that reads back to the same value
// (std::to_chars): "4.5", "-105.95", "1e+30".
#ifndef TALVIK_DATABASE_SHORTEST_NUMBER_H_
#define TALVIK_DATABASE_SHORTEST_NUMBER_H_

#include <charconv>
#include <cstddef>
#include <string>

namespace talvik {

template <typename Number>
std::string shortestText(Number value) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The same text appended to `out`, without a string of its own.
template <typename Number>
void appendShortest(std::string& out, Number value) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// The most characters any of these gives: a double's longest text,
// "-2.2250738585072014e-308" (a float's and an integer's are shorter).
inline constexpr std::size_t kShortestMaxChars = 24;

// The same text put at `at`, which has room for kShortestMaxChars; returns
// the end of the text.
template <typename Number>
char* putShortest(char* at, Number value) {
  return std::to_chars(at, at + kShortestMaxChars, value).ptr;
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_SHORTEST_NUMBER_H_
