// Numbers as the shortest text that reads back to the same value
// (std::to_chars): "4.5", "-105.95", "1e+30".
#ifndef TALVIK_DATABASE_SHORTEST_NUMBER_H_
#define TALVIK_DATABASE_SHORTEST_NUMBER_H_

#include <charconv>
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

}  // namespace talvik

#endif  // TALVIK_DATABASE_SHORTEST_NUMBER_H_
