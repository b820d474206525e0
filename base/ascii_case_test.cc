#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace talvik {
namespace {

TEST(AsciiCase, UpperCaseChangesOnlyAsciiLetters) {
  struct Case {
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"", ""},
      {"abz AZ y1", "ABZ AZ Y1"},
      {"@AZ[", "@AZ["},  // the neighbours of the capitals
      {"`az{", "`AZ{"},  // the neighbours of the small letters
      {"\x82\x87\xa0\xe4\xe9\xff", "\x82\x87\xa0\xe4\xe9\xff"},  // letters of other alphabets
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(upperCase(c.text), c.upper) << c.text;

  // Every byte: only a to z change, each by the distance from a to A.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string upper = upperCase(all);
  ASSERT_EQ(upper.size(), all.size());
  for (int b = 0; b < 256; ++b) {
    const int expected = (b >= 'a' && b <= 'z') ? b - ('a' - 'A') : b;
    EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<std::size_t>(b)]), expected) << "byte " << b;
  }
}

TEST(AsciiCase, EqualsUpperCasedTakesEitherCaseOfTheLettersOnly) {
  EXPECT_TRUE(equalsUpperCased(".ndx", ".NDX"));
  EXPECT_TRUE(equalsUpperCased(".NdX", ".NDX"));
  EXPECT_TRUE(equalsUpperCased("", ""));
  EXPECT_FALSE(equalsUpperCased(".ndx ", ".NDX"));
  EXPECT_FALSE(equalsUpperCased(".nd", ".NDX"));
  EXPECT_FALSE(equalsUpperCased("\x8e", "\x84"));  // code page 437's Ä and ä are not a pair
  EXPECT_FALSE(equalsUpperCased("@", "`"));
}

}  // namespace
}  // namespace talvik
