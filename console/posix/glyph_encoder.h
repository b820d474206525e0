// How a byte of the screen reaches the terminal as exactly one visible
// character cell.
//
// The screen holds bytes. Printable ASCII (32 to 126) is sent as it is. Every
// other byte is shown as its code page 437 glyph: 1 to 31 as the symbols
// ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼, 127 as ⌂, 128 to 254 as the accented
// letters, box drawing and mathematical signs of that code page
// (base/code_page_437.h). 0 and 255 are blanks on that code page and are
// sent as a space. When the terminal cannot take UTF-8, every glyph outside
// ASCII is sent as '?'. So nothing typed or printed ever reaches the
// terminal as a control code.
#ifndef TALVIK_CONSOLE_POSIX_GLYPH_ENCODER_H_
#define TALVIK_CONSOLE_POSIX_GLYPH_ENCODER_H_

#include <string>

#include "base/code_page_437.h"

namespace talvik {

enum class GlyphStyle {
  kUtf8,   // glyphs outside ASCII as UTF-8
  kAscii,  // glyphs outside ASCII as '?'
};

// Appends the bytes that show `byte` as one cell in the given style.
void appendGlyph(std::string& out, unsigned char byte, GlyphStyle style);

// The style that fits the locale named by the environment values LC_ALL,
// LC_CTYPE and LANG (null or empty when unset): the first one set decides,
// as the C library would; UTF-8 when its codeset (after the '.', up to any
// '@') is "UTF-8" or "utf8" in any letter case. No locale set, "C" and
// "POSIX" give kAscii.
GlyphStyle glyphStyleForLocale(const char* lcAll, const char* lcCtype, const char* lang);

// glyphStyleForLocale over this process's environment.
GlyphStyle glyphStyleFromEnvironment();

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_GLYPH_ENCODER_H_
