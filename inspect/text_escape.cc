/*
 * Turns bytes into text for display, JSON or XML; the functions share no state, and displayTitle's
 * UTF-8 result still needs jsonString or xmlText before it is embedded.
 */
#include "inspect/text_escape.h"

#include <cstdio>

#include "console/posix/glyph_encoder.h"

namespace talvik {

std::string displayTitle(std::string_view titleRecord) {
  std::string text;
  for (const char c : titleRecord) {
    appendGlyph(text, static_cast<unsigned char>(c), GlyphStyle::kUtf8);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up cannot compare as negative and be taken for
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string xmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace talvik
