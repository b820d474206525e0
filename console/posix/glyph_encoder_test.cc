/*
 * Checks the encoder with a table of chosen bytes in both styles, then sweeps all 256 byte values
 * for control codes, and checks the choice of style with a table of locale settings. Both tables
 * give the expected result beside the input, so a new case is one more row.
 */
#include "console/posix/glyph_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace talvik {
namespace {

struct GlyphCase {
  unsigned char byte;
  const char* utf8;
  const char* ascii;
};

TEST(GlyphEncoder, EncodesEachByteAsOneCell) {
  const GlyphCase cases[] = {
      {'A', "A", "A"},        {' ', " ", " "},        {'~', "~", "~"},
      {0x00, " ", " "},       {0xFF, " ", " "},       {0x01, "☺", "?"},
      {0x03, "♥", "?"},       {0x07, "•", "?"},       {0x08, "◘", "?"},
      {0x09, "○", "?"},       {0x0A, "◙", "?"},       {0x0D, "♪", "?"},
      {0x1B, "←", "?"},       {0x1C, "∟", "?"},       {0x1F, "▼", "?"},
      {0x7F, "⌂", "?"},       {0x80, "Ç", "?"},       {0x9B, "¢", "?"},
      {0x9E, "₧", "?"},       {0xA9, "⌐", "?"},       {0xB0, "░", "?"},
      {0xC4, "─", "?"},       {0xDB, "█", "?"},       {0xE1, "ß", "?"},
      {0xE6, "µ", "?"},       {0xF8, "°", "?"},       {0xFE, "■", "?"},
  };
  for (const GlyphCase& c : cases) {
    std::string utf8;
    std::string ascii;
    appendGlyph(utf8, c.byte, GlyphStyle::kUtf8);
    appendGlyph(ascii, c.byte, GlyphStyle::kAscii);
    // The byte is widened to int so that a failure prints its number instead of a raw character.
    EXPECT_EQ(utf8, c.utf8) << "byte " << int{c.byte};
    EXPECT_EQ(ascii, c.ascii) << "byte " << int{c.byte};
  }
}

// A control code reaching the terminal would move its cursor or change its
// modes behind the program's back; no byte may ever produce one.
TEST(GlyphEncoder, NoByteProducesAControlCode) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) {
    for (GlyphStyle style : {GlyphStyle::kUtf8, GlyphStyle::kAscii}) {
      std::string out;
      appendGlyph(out, static_cast<unsigned char>(b), style);
      // An empty result would pass the loop below without a single check.
      ASSERT_FALSE(out.empty());
      for (unsigned char c : out) {
        // Bytes 0x80 to 0x9F are control codes only when they stand alone; within UTF-8 they are
        // ordinary continuation bytes, as 0x99 is in the heart's E2 99 A5.
        EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0 && out.size() == 1))
            << "byte " << b;
      }
    }
  }
}

struct LocaleCase {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  GlyphStyle expected;
};

// The rows cover precedence as well as spelling: "C" in the first variable beats a UTF-8 value in
// the last, while an empty string is passed over like a null.
TEST(GlyphEncoder, StyleFollowsTheFirstLocaleVariableSet) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, GlyphStyle::kAscii},
      {nullptr, nullptr, "C.UTF-8", GlyphStyle::kUtf8},
      {nullptr, nullptr, "en_US.utf8", GlyphStyle::kUtf8},
      {nullptr, nullptr, "de_DE.UTF-8@euro", GlyphStyle::kUtf8},
      {nullptr, nullptr, "C", GlyphStyle::kAscii},
      {nullptr, nullptr, "POSIX", GlyphStyle::kAscii},
      {nullptr, nullptr, "en_US.ISO-8859-1", GlyphStyle::kAscii},
      {"C", nullptr, "en_US.UTF-8", GlyphStyle::kAscii},
      {"", "en_US.UTF-8", "C", GlyphStyle::kUtf8},
      {nullptr, "C", "en_US.UTF-8", GlyphStyle::kAscii},
      {"", "", "fr_FR.Utf-8", GlyphStyle::kUtf8},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(glyphStyleForLocale(c.lcAll, c.lcCtype, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace talvik
