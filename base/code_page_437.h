// Code page 437: the character set of the screen and of the text fields in
// the files.
//
// Every byte stands for one glyph: printable ASCII (32 to 126) for itself,
// 1 to 31 for the symbols ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼, 127 for ⌂, 128 to
// 254 for the accented letters, box drawing and mathematical signs of that
// code page; 0 and 255 are blanks.
#ifndef TALVIK_BASE_CODE_PAGE_437_H_
#define TALVIK_BASE_CODE_PAGE_437_H_

#include <optional>
#include <string>
#include <string_view>

namespace talvik {

// The Unicode code point of the code page 437 glyph of `byte` (0x20 for 0
// and 255, the byte itself for printable ASCII).
char32_t cp437CodePoint(unsigned char byte);

// The byte whose code page 437 glyph is `cp`: the inverse of
// cp437CodePoint, so that a character typed is shown as typed. U+0020 gives
// the blank 0x20 (not 0 or 255, which only look like one); a code point that
// no byte shows gives nothing.
std::optional<unsigned char> cp437ByteOf(char32_t cp);

// Appends `cp` encoded as UTF-8.
// REQUIRES: cp < 0x10000 (every glyph of code page 437 lies below it).
void appendUtf8(std::string& out, char32_t cp);

// The lead byte of a well-formed UTF-8 sequence of two to four bytes: how
// many continuation bytes follow it, the bits of the code point it holds,
// and the range the first continuation byte must lie in (every later one
// lies in 0x80-0xBF), narrowed so that no overlong form, no surrogate and
// nothing beyond U+10FFFF is taken.
struct Utf8Lead {
  int continuations;
  char32_t bits;
  unsigned char low;
  unsigned char high;
};

// Nothing for ASCII, a continuation byte on its own, C0, C1 and F5 to FF.
std::optional<Utf8Lead> utf8Lead(unsigned char lead);

// A text field of a file (a data base title) as UTF-8: each byte as the
// glyph the console shows for it, trailing blanks dropped.
std::string fieldTextAsUtf8(std::string_view field);

// The locale's character set, as far as the programs tell it: UTF-8 (the
// codeset of LC_ALL, LC_CTYPE or LANG), or bytes taken as they are.
enum class LocaleCharset { kBytes, kUtf8 };

// Console text (code page 437 bytes, as typed) as text for the system, such
// as a file name. In a UTF-8 locale every byte from 128 up becomes the UTF-8
// of its glyph (0x82 gives "é"), while ASCII, control bytes included, stays
// as it is (so that file name rules still see a control byte as one); in
// any other locale every byte stays as it is.
std::string systemTextOf(std::string_view text, LocaleCharset charset);

// Text of the system (a line of a redirected input) as console text: in a
// UTF-8 locale ASCII stays as it is and every other character becomes the
// byte whose glyph it is ("é" gives 0x82), as a typed character does; a
// character that no byte shows and a malformed or unfinished sequence are
// left out, as the keyboard leaves them out. In any other locale every byte
// stays as it is.
std::string consoleTextOf(std::string_view text, LocaleCharset charset);

}  // namespace talvik

#endif  // TALVIK_BASE_CODE_PAGE_437_H_
