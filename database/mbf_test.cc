/*
 * Compares both encoders with byte patterns fixed in advance and probes the edges of the range
 * they accept. For each encoder, one table gives values with the bytes they must become and one
 * list gives values that must be refused. The output buffer holds known bytes before each call, so
 * a byte left unwritten on success, or changed on failure, shows up in the comparison.
 */
#include "database/mbf.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace talvik {
namespace {

// The expected bytes stand in file order, fraction first and E last. For 5.0 = 1.25 * 2^2, E is
// 129 + 2 = 0x83, and the fraction 0.25 gives 0x20 in the byte before it.
struct SingleCase {
  float value;
  MbfSingle bytes;
};

TEST(ToMbfSingle, EncodesExactly) {
  const SingleCase cases[] = {
      {0.0f, {0x00, 0x00, 0x00, 0x00}},
      {-0.0f, {0x00, 0x00, 0x00, 0x00}},
      {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {1.0f, {0x00, 0x00, 0x00, 0x81}},
      {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {5.0f, {0x00, 0x00, 0x20, 0x83}},
      {6.0f, {0x00, 0x00, 0x40, 0x83}},
      {12.0f, {0x00, 0x00, 0x40, 0x84}},
      {83.0f, {0x00, 0x00, 0x26, 0x87}},
      {16777216.0f, {0x00, 0x00, 0x00, 0x99}},
      {16777215.0f, {0xFF, 0xFF, 0x7F, 0x98}},
      // The largest storable single (exponent field 253, all fraction bits).
      {std::numeric_limits<float>::max() / 2.0f, {0xFF, 0xFF, 0x7F, 0xFF}},
      {-std::numeric_limits<float>::max() / 2.0f, {0xFF, 0xFF, 0xFF, 0xFF}},
      // The smallest normal single, and subnormals that store as zero.
      {std::numeric_limits<float>::min(), {0x00, 0x00, 0x00, 0x03}},
      {std::numeric_limits<float>::denorm_min(), {0x00, 0x00, 0x00, 0x00}},
      {-std::numeric_limits<float>::min() / 2.0f, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const SingleCase& c : cases) {
    // 0xAA occurs in no expected pattern, so even a zero byte must really have been written.
    MbfSingle bytes{0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(toMbfSingle(c.value, bytes), kNoFailure) << c.value;
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
}

// The IEEE exponent field of 2^127 is 254, which would need E = 256 and does not fit one byte.
// Infinities and NaN have field 255 and fall to the same comparison.
TEST(ToMbfSingle, OverflowsFromTwoToThe127) {
  const float cases[] = {2e38f, std::ldexp(1.0f, 127), -std::ldexp(1.0f, 127),
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (const float value : cases) {
    MbfSingle bytes{1, 2, 3, 4};
    EXPECT_EQ(toMbfSingle(value, bytes), failures::kOverflow) << value;
    EXPECT_EQ(bytes, (MbfSingle{1, 2, 3, 4})) << "unchanged on failure";
  }
}

struct DoubleCase {
  double value;
  MbfDouble bytes;
};

TEST(ToMbfDouble, EncodesExactly) {
  // The fraction is shifted up by three bits, so the lowest three bits of the first byte are zero,
  // as in 0x68 for -105.95. A negative sign adds 0x80 to the byte before E: -105.0 has 0x52 + 0x80
  // = 0xD2.
  const DoubleCase cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
      {40.0, {0, 0, 0, 0, 0, 0, 0x20, 0x86}},
      {40.5, {0, 0, 0, 0, 0, 0, 0x22, 0x86}},
      {41.0, {0, 0, 0, 0, 0, 0, 0x24, 0x86}},
      {-105.0, {0, 0, 0, 0, 0, 0, 0xD2, 0x87}},
      {-105.5, {0, 0, 0, 0, 0, 0, 0xD3, 0x87}},
      {-106.0, {0, 0, 0, 0, 0, 0, 0xD4, 0x87}},
      // The double nearest to -105.95 keeps its own rounding.
      {-105.95, {0x68, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xD3, 0x87}},
      {-381420.0 / 3600.0, {0x68, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xD3, 0x87}},
      // Exponent field 895 (2^-128) is the smallest stored, E = 1; 894 is zero.
      {std::ldexp(1.0, -128), {0, 0, 0, 0, 0, 0, 0x00, 0x01}},
      {-std::ldexp(1.0, -128), {0, 0, 0, 0, 0, 0, 0x80, 0x01}},
      {std::nextafter(std::ldexp(1.0, -128), 0.0), {0, 0, 0, 0, 0, 0, 0, 0}},
      {std::ldexp(1.0, -129), {0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0}},
      // Exponent field 1149 is the largest stored, E = 255.
      {std::ldexp(1.0, 126), {0, 0, 0, 0, 0, 0, 0x00, 0xFF}},
      {std::nextafter(std::ldexp(1.0, 127), 0.0),
       {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}},
  };
  for (const DoubleCase& c : cases) {
    MbfDouble bytes;
    bytes.fill(0xAA);
    EXPECT_EQ(toMbfDouble(c.value, bytes), kNoFailure) << c.value;
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
}

// Doubles reach far beyond 2^127, but E is one byte here too: field 1150 would give 1150 - 894 =
// 256. So 2e38, an ordinary double, must be refused.
TEST(ToMbfDouble, OverflowsFromTwoToThe127) {
  const double cases[] = {std::ldexp(1.0, 127), -std::ldexp(1.0, 127), 2e38,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (const double value : cases) {
    MbfDouble bytes{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(toMbfDouble(value, bytes), failures::kOverflow) << value;
    EXPECT_EQ(bytes, (MbfDouble{1, 2, 3, 4, 5, 6, 7, 8})) << "unchanged on failure";
  }
}

}  // namespace
}  // namespace talvik
