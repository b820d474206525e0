// Text made safe for the formats talvik-db writes.
#ifndef TALVIK_INSPECT_TEXT_ESCAPE_H_
#define TALVIK_INSPECT_TEXT_ESCAPE_H_

#include <string>
#include <string_view>

namespace talvik {

// A JSON string with its quotes: '"', '\' and control characters escaped.
// REQUIRES: text is UTF-8.
std::string jsonString(std::string_view text);

// Text for XML character data or an attribute: &, <, >, " escaped.
std::string xmlText(std::string_view text);

}  // namespace talvik

#endif  // TALVIK_INSPECT_TEXT_ESCAPE_H_
