// Text made safe for the formats talvik-db writes, and the title as a
// person sees it.
#ifndef TALVIK_INSPECT_TEXT_ESCAPE_H_
#define TALVIK_INSPECT_TEXT_ESCAPE_H_

#include <string>
#include <string_view>

namespace talvik {

// The title record's bytes as UTF-8: each byte as the character the console
// shows for it (code page 437), trailing blanks dropped.
std::string displayTitle(std::string_view titleRecord);

// A JSON string with its quotes: '"', '\' and control characters escaped.
// REQUIRES: text is UTF-8.
std::string jsonString(std::string_view text);

// Text for XML character data or an attribute: &, <, >, " escaped.
std::string xmlText(std::string_view text);

}  // namespace talvik

#endif  // TALVIK_INSPECT_TEXT_ESCAPE_H_
