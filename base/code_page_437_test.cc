#include "base/code_page_437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace talvik {
namespace {

// Every glyph apart from the two blanks is distinct, so a transcript or a
// screen shows which byte was typed.
TEST(CodePage437, GlyphsAreDistinct) {
  std::set<char32_t> seen;
  for (int b = 1; b < 255; ++b) {
    EXPECT_TRUE(seen.insert(cp437CodePoint(static_cast<unsigned char>(b))).second) << "byte " << b;
  }
}

// What is typed is shown as typed: the byte found for a glyph is the byte
// that shows it again.
TEST(CodePage437, ByteOfAGlyphIsTheInverse) {
  for (int b = 1; b < 255; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(cp437ByteOf(cp437CodePoint(byte)), byte) << "byte " << b;
  }
  EXPECT_EQ(cp437ByteOf(U' '), 0x20) << "the blank is 0x20, not 0 or 255";
  for (char32_t none : {U'\0', U'\u00A0', U'\u20AC', U'\u00C0', U'\uFFFD', U'\U0001F600'}) {
    EXPECT_EQ(cp437ByteOf(none), std::nullopt) << "U+" << std::hex << static_cast<unsigned>(none);
  }
}

TEST(CodePage437, FieldTextShowsTheConsolesCharactersWithoutTrailingBlanks) {
  EXPECT_EQ(fieldTextAsUtf8("GRID1           "), "GRID1");
  EXPECT_EQ(fieldTextAsUtf8("Caf\x82 \x01 \"A&B\"   "), "Café ☺ \"A&B\"");
  EXPECT_EQ(fieldTextAsUtf8("                "), "");
}

// A name typed at a UTF-8 terminal (code page 437 bytes) and the same name
// in a file read in a UTF-8 locale give one text for the system.
TEST(CodePage437, ConsoleAndSystemTextMeetInTheLocalesCharset) {
  struct Case {
    std::string system;   // UTF-8
    std::string console;  // code page 437
  } const cases[] = {
      {"caf\xC3\xA9", "caf\x82"},       // é
      {"\xE2\x95\x94\xC2\xB0", "\xC9\xF8"},  // ╔°
      {"GRID1", "GRID1"},
      {std::string("a\0\x1B\x7F", 4), std::string("a\0\x1B\x7F", 4)},  // ASCII as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consoleTextOf(c.system, LocaleCharset::kUtf8), c.console) << c.system;
    EXPECT_EQ(systemTextOf(c.console, LocaleCharset::kUtf8), c.system) << c.system;
  }
  // A ☺ is the byte 1 to the console, and a control byte to the system, so
  // that the file name rules refuse it whichever way it came.
  EXPECT_EQ(consoleTextOf("\xE2\x98\xBA", LocaleCharset::kUtf8), "\x01");
  EXPECT_EQ(systemTextOf("\x01", LocaleCharset::kUtf8), "\x01");
  for (const char* bytes : {"caf\xC3\xA9", "caf\x82", "\xFF\x01"}) {
    EXPECT_EQ(consoleTextOf(bytes, LocaleCharset::kBytes), bytes);
    EXPECT_EQ(systemTextOf(bytes, LocaleCharset::kBytes), bytes);
  }
}

// What the keyboard leaves out of a typed answer is left out of a line too;
// the byte that breaks a sequence is read afresh.
TEST(CodePage437, MalformedUtf8AndCharactersWithoutAGlyphAreLeftOut) {
  struct Case {
    const char* system;
    const char* console;
  } const cases[] = {
      {"a\xE9z", "az"},                  // Latin-1 é
      {"a\xC3", "a"},                    // unfinished
      {"a\xC3z", "az"},                  // broken by an ASCII byte
      {"a\xC3\xC3\xA9", "a\x82"},        // broken by a lead byte, which starts afresh
      {"\xC0\xAF\xE0\x80\xAF", ""},      // overlong forms
      {"\xED\xA0\x80", ""},               // a surrogate
      {"\xF4\x90\x80\x80", ""},           // beyond U+10FFFF
      {"\xE2\x82\xAC\xF0\x9F\x98\x80|", "|"},  // € and an emoji: no glyph
      {"\x80\xBF", ""},                   // continuation bytes alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consoleTextOf(c.system, LocaleCharset::kUtf8), c.console) << c.system;
  }
}

}  // namespace
}  // namespace talvik
