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

}  // namespace
}  // namespace talvik
