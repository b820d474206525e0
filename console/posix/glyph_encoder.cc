/*
 * Turns a screen byte into terminal output by way of its code point, and picks the output style
 * from the locale settings.
 */
#include "console/posix/glyph_encoder.h"

#include <cstdlib>
#include <string_view>

#include "base/ascii_case.h"

namespace talvik {

void appendGlyph(std::string& out, unsigned char byte, GlyphStyle style) {
  const char32_t cp = cp437CodePoint(byte);
  // Tests the code point, not the byte: byte 0x03 maps to a heart, far above 0x80, and so never
  // leaves as a control code.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (style == GlyphStyle::kUtf8) {
    appendUtf8(out, cp);
  } else {
    out.push_back('?');
  }
}

GlyphStyle glyphStyleForLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* chosen = nullptr;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && value[0] != '\0') {
      chosen = value;
      break;
    }
  }
  if (chosen == nullptr) return GlyphStyle::kAscii;
  std::string_view name(chosen);
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return GlyphStyle::kAscii;
  std::string_view codeset = name.substr(dot + 1);
  // For "de_DE.UTF-8@euro" the text after the dot is "UTF-8@euro", cut here to "UTF-8"; without an
  // '@', find gives npos and the whole rest stays.
  codeset = codeset.substr(0, codeset.find('@'));
  return (equalsUpperCased(codeset, "UTF-8") || equalsUpperCased(codeset, "UTF8"))
             ? GlyphStyle::kUtf8
             : GlyphStyle::kAscii;
}

GlyphStyle glyphStyleFromEnvironment() {
  return glyphStyleForLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace talvik
