#include "console/answer_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace talvik {
namespace {

struct ValueCase {
  const char* text;
  double value;
  std::size_t end;  // where the reading stops
};

TEST(ReadNumber, DecimalAndRadixForms) {
  const ValueCase cases[] = {
      {"", 0.0, 0},
      {"40", 40.0, 2},
      {"-40.5", -40.5, 5},
      {"+.25", 0.25, 4},
      {"4 0", 40.0, 3},
      {" \t4\r\n0 ", 40.0, 7},     // blanks vanish inside the number
      {"40 30 15 N", 403015.0, 9},  // ... so blanks do not separate fields
      {"-", 0.0, 1},
      {".", 0.0, 1},
      {"E5", 0.0, 2},  // no mantissa digit: 0 whatever the exponent
      {"1E", 1.0, 2},  // exponent letter without digits: exponent 0
      {"1e+", 1.0, 3},
      {"1.5E2", 150.0, 5},
      {"1.5d-2", 0.015, 6},
      {"2 E 3", 2000.0, 5},
      {"1.2.3", 1.2, 3},
      {"5-", 5.0, 1},
      {"0.000123", 0.000123, 8},
      {"000123", 123.0, 6},
      // Only 18 significant digits count; later ones are 0.
      {"1234567890123456789", 1234567890123456780.0, 19},
      {"0.0000123456789012345678999", 0.0000123456789012345678, 27},
      {"12345678901234567899.5", 12345678901234567800.0, 22},
      {"1E-400", 0.0, 6},  // too small: 0 without a message
      {"1!", 1.0, 2},
      {"1 #", 1.0, 3},
      {"40%", 40.0, 3},
      {"-32768%", -32768.0, 7},
      {"70000&", 70000.0, 6},
      {"-2147483648&", -2147483648.0, 12},
      {"&HFFFF", -1.0, 6},
      {"&hff", 255.0, 4},
      {"&H8000", -32768.0, 6},
      {"&H10000", 65536.0, 7},
      {"&HFFFFFFFF", -1.0, 10},
      {"&H80000000", -2147483648.0, 10},
      {"&O17", 15.0, 4},
      {"&17", 15.0, 3},
      {"&18", 1.0, 2},   // 8 is no octal digit
      {"&H", 0.0, 2},
      {"&H 1", 0.0, 2},  // no blanks inside the radix forms
      {"&HFFFF%", -1.0, 7},
      {"&H10000&", 65536.0, 8},
  };
  for (const ValueCase& c : cases) {
    const NumberReading r = readNumber(c.text, 0);
    EXPECT_TRUE(r.failure.ok()) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.end, c.end) << c.text;
  }
}

TEST(ReadNumber, ZeroIsAlwaysPositive) {
  EXPECT_FALSE(std::signbit(readNumber("-0", 0).value));
  EXPECT_FALSE(std::signbit(readNumber("-1E-999", 0).value));
  EXPECT_FALSE(std::signbit(readNumber("-1E-330", 0).value));
  float single = 1.0f;
  ASSERT_TRUE(roundToSingle(-1E-50, single).ok());
  EXPECT_FALSE(std::signbit(single));
}

// A number is rounded twice: to the nearest extended value, then to double.
// For common numbers that is the nearest double too.
TEST(ReadNumber, GivesTheExtendedValueRoundedToDouble) {
  for (const char* text : {"0.1", "0.2", "0.3", "1.5", "40.5", "1E-5", "1D39", "123.456",
                           "3600", "0.0002777777777777778", "2.2250738585072014E-308",
                           "1.7976931348623157E+308", "4.9E-324", "9007199254740993",
                           "33.333333333333333", "0.7", "1E23", "8.589973E9"}) {
    std::string c(text);
    for (char& ch : c) ch = ch == 'D' ? 'E' : ch;
    EXPECT_EQ(readNumber(text, 0).value, static_cast<double>(std::strtold(c.c_str(), nullptr)))
        << text;
    EXPECT_EQ(readNumber(text, 0).value, std::strtod(c.c_str(), nullptr)) << text;
  }
}

// Numbers whose extended value lies next to a midpoint between two doubles:
// rounding it again lands on the other side of the midpoint than a direct
// rounding to double would.
TEST(ReadNumber, RoundsThroughExtendedPrecisionNotDirectly) {
  struct Case {
    const char* text;
    double value;  // the extended value rounded to double
  };
  const Case cases[] = {
      {"6.3245228", 0x1.94c4fb47339b4p+2},
      {"0.045396447199", 0x1.73e3400260a1ap-5},
      {"90271.745766", 0x1.609fbeea85448p+16},
      {"0.0031325814652", 0x1.9a97fde3e2ce2p-9},
      {"4.5662768306D24", 0x1.e3792e76a196ep+81},
      {"-1.9150571023E-9", -0x1.073414e7955f8p-29},
  };
  for (const Case& c : cases) {
    std::string text(c.text);
    for (char& ch : text) ch = ch == 'D' ? 'E' : ch;
    ASSERT_EQ(static_cast<double>(std::strtold(text.c_str(), nullptr)), c.value) << c.text;
    ASSERT_NE(std::strtod(text.c_str(), nullptr), c.value) << c.text << ": not a double rounding case";
    EXPECT_EQ(readNumber(c.text, 0).value, c.value) << c.text;
  }
}

TEST(ReadNumber, Rejections) {
  struct Case {
    const char* text;
    FailureCode failure;
  };
  const Case cases[] = {
      {"1E400", failures::kOverflow},
      {"-1E400", failures::kOverflow},
      {"1.8E308", failures::kOverflow},
      {"1E999999999999", failures::kOverflow},
      {"&H100000000", failures::kOverflow},  // more than 32 bits
      {"&O77777777777777", failures::kOverflow},
      {"1.5%", failures::kTypeMismatch},
      {"1E2%", failures::kTypeMismatch},
      {"32768%", failures::kTypeMismatch},
      {"-32769 %", failures::kTypeMismatch},
      {"2147483648&", failures::kTypeMismatch},
      {"1.&", failures::kTypeMismatch},
      {"&H10000%", failures::kTypeMismatch},
  };
  for (const Case& c : cases) EXPECT_EQ(readNumber(c.text, 0).failure, c.failure) << c.text;
}

TEST(RoundToSingle, OverflowFromTheMidpointAboveFltMax) {
  float single = 0.0f;
  EXPECT_TRUE(roundToSingle(3.4028235677973362E+38, single).ok());
  EXPECT_EQ(single, FLT_MAX);
  EXPECT_EQ(roundToSingle(3.4028235677973366E+38, single), failures::kOverflow);
  EXPECT_EQ(roundToSingle(-1E39, single), failures::kOverflow);
  EXPECT_TRUE(roundToSingle(0.1, single).ok());
  EXPECT_EQ(single, 0.1f);
  EXPECT_TRUE(roundToSingle(1E-50, single).ok());
  EXPECT_EQ(single, 0.0f);
}

}  // namespace
}  // namespace talvik
