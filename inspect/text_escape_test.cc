/*
 * Compares whole results for short literals, so that a lost, added or unescaped character shows.
 */
#include "inspect/text_escape.h"

#include <gtest/gtest.h>

namespace talvik {
namespace {

TEST(TextEscapeTest, TitleShowsTheConsolesCharactersWithoutTrailingBlanks) {
  EXPECT_EQ(displayTitle("GRID1           "), "GRID1");
  // Byte 0x82 becomes the two UTF-8 bytes of é; blanks inside stay and the three at the end go.
  EXPECT_EQ(displayTitle("Caf\x82 \x01 \"A&B\"   "), "Café ☺ \"A&B\"");
  EXPECT_EQ(displayTitle("                "), "");
}

TEST(TextEscapeTest, JsonAndXmlEscapeTheirSpecialCharacters) {
  EXPECT_EQ(jsonString("GRID1"), "\"GRID1\"");
  EXPECT_EQ(jsonString("a\"b\\c\x01\n"), "\"a\\\"b\\\\c\\u0001\\u000a\"");
  EXPECT_EQ(jsonString("Café"), "\"Café\"");
  EXPECT_EQ(xmlText("<A & \"B\">"), "&lt;A &amp; &quot;B&quot;&gt;");
}

}  // namespace
}  // namespace talvik
