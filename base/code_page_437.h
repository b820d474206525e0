// How a byte of the screen reaches the terminal as exactly one visible
// character cell.
//
// The screen holds bytes. Printable ASCII (32 to 126) is sent as it is. Every
// other byte is shown as its code page 437 glyph: 1 to 31 as the symbols
// ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼, 127 as ⌂, 128 to 254 as the accented
// letters, box drawing and mathematical signs of that code page. 0 and 255
// are blanks on that code page and are sent as a space. When the terminal
// cannot take UTF-8, every glyph outside ASCII is sent as '?'. So nothing
// typed or printed ever reaches the terminal as a control code.
#ifndef TALVIK_BASE_CODE_PAGE_437_H_
#define TALVIK_BASE_CODE_PAGE_437_H_

#include <optional>
#include <string>
#include <string_view>

namespace talvik {

enum class GlyphStyle {
  kUtf8,   // glyphs outside ASCII as UTF-8
  kAscii,  // glyphs outside ASCII as '?'
};

// The Unicode code point of the code page 437 glyph of `byte` (0x20 for 0
// and 255, the byte itself for printable ASCII).
char32_t cp437CodePoint(unsigned char byte);

// The byte whose code page 437 glyph is `cp`: the inverse of
// cp437CodePoint, so that a character typed is shown as typed. U+0020 gives
// the blank 0x20 (not 0 or 255, which only look like one); a code point that
// no byte shows gives nothing.
std::optional<unsigned char> cp437ByteOf(char32_t cp);

// Appends the bytes that show `byte` as one cell in the given style.
void appendGlyph(std::string& out, unsigned char byte, GlyphStyle style);

// A text field of a file (a data base title) as UTF-8: each byte as the
// glyph the console shows for it, trailing blanks dropped.
std::string fieldTextAsUtf8(std::string_view field);

// The style that fits the locale named by the environment values LC_ALL,
// LC_CTYPE and LANG (null or empty when unset): the first one set decides,
// as the C library would; UTF-8 when its codeset (after the '.', up to any
// '@') is "UTF-8" or "utf8" in any letter case. No locale set, "C" and
// "POSIX" give kAscii.
GlyphStyle glyphStyleForLocale(const char* lcAll, const char* lcCtype, const char* lang);

// glyphStyleForLocale over this process's environment.
GlyphStyle glyphStyleFromEnvironment();

}  // namespace talvik

#endif  // TALVIK_BASE_CODE_PAGE_437_H_
