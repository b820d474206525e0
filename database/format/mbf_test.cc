#include "database/format/mbf.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace talvik {
namespace {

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
    MbfSingle bytes{0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(toMbfSingle(c.value, bytes), kNoFailure) << c.value;
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
}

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
    MbfDouble bytes{};
    bytes.fill(0xAA);
    EXPECT_EQ(toMbfDouble(c.value, bytes), kNoFailure) << c.value;
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
}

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

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(FromMbfSingle, DecodesStoredBytes) {
  const std::uint32_t kSmallestNormal = 0x00800000;
  const struct {
    MbfSingle bytes{};
    std::uint32_t bits;  // of the IEEE single
  } cases[] = {
      {{0x00, 0x00, 0x40, 0x84}, bitsOf(12.0F)},
      {{0x00, 0x00, 0x26, 0x87}, bitsOf(83.0F)},
      {{0x00, 0x00, 0x80, 0x81}, bitsOf(-1.0F)},
      {{0xFF, 0xFF, 0xFF, 0xFF}, bitsOf(-std::numeric_limits<float>::max() / 2.0F)},
      {{0x00, 0x00, 0x00, 0x03}, kSmallestNormal},
      // Exponent byte 0 is zero whatever the rest holds.
      {{0xFF, 0xFF, 0xFF, 0x00}, 0},
      {{0x00, 0x00, 0x80, 0x00}, 0},
      // Exponents 2 and 1: subnormal singles, rounded to nearest, ties to even.
      {{0x00, 0x00, 0x00, 0x02}, 0x00400000},
      {{0x01, 0x00, 0x00, 0x02}, 0x00400000},  // tie, down to even
      {{0x03, 0x00, 0x00, 0x02}, 0x00400002},  // tie, up to even
      {{0xFF, 0xFF, 0x7F, 0x02}, kSmallestNormal},  // tie, carries into the exponent
      {{0x00, 0x00, 0x80, 0x01}, 0x80200000},
      {{0x02, 0x00, 0x00, 0x01}, 0x00200000},  // tie, down to even
      {{0x06, 0x00, 0x00, 0x01}, 0x00200002},  // tie, up to even
      {{0x05, 0x00, 0x00, 0x01}, 0x00200001},  // below half
      {{0x07, 0x00, 0x00, 0x01}, 0x00200002},  // above half
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bitsOf(fromMbfSingle(c.bytes)), c.bits)
        << std::hex << int{c.bytes[3]} << " " << int{c.bytes[2]} << " " << int{c.bytes[0]};
  }
}

// Every single the encoder stores comes back bit for bit (a sample of every
// 997th bit pattern, all exponents and both signs); the others store as
// zero or overflow.
TEST(FromMbfSingle, InvertsTheEncoder) {
  for (std::uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 997) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    MbfSingle bytes{};
    if (toMbfSingle(value, bytes).failed()) continue;
    const float expected = bytes[3] == 0 ? 0.0F : value;
    ASSERT_EQ(bitsOf(fromMbfSingle(bytes)), bitsOf(expected)) << std::hex << pattern;
  }
}

TEST(FromMbfDouble, DecodesStoredBytes) {
  const struct {
    MbfDouble bytes{};
    std::uint64_t bits;  // of the IEEE double
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x20, 0x86}, bitsOf(40.0)},
      {{0x68, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xD3, 0x87}, bitsOf(-105.95)},
      {{0, 0, 0, 0, 0, 0, 0xD4, 0x87}, bitsOf(-106.0)},
      {{0, 0, 0, 0, 0, 0, 0x80, 0x01}, bitsOf(-std::ldexp(1.0, -128))},
      // Exponent byte 0 is zero whatever the rest holds.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 0},
      // The three fraction bits below the double's 52: nearest, ties to even.
      {{0x01, 0, 0, 0, 0, 0, 0x00, 0x81}, bitsOf(1.0)},
      {{0x04, 0, 0, 0, 0, 0, 0x00, 0x81}, bitsOf(1.0)},  // tie, down to even
      {{0x05, 0, 0, 0, 0, 0, 0x00, 0x81}, bitsOf(1.0) + 1},
      {{0x0C, 0, 0, 0, 0, 0, 0x00, 0x81}, bitsOf(1.0) + 2},  // tie, up to even
      {{0x0B, 0, 0, 0, 0, 0, 0x00, 0x81}, bitsOf(1.0) + 1},
      // A carry out of the fraction raises the exponent, up to 2^127.
      {{0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81}, bitsOf(2.0)},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, bitsOf(-std::ldexp(1.0, 127))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bitsOf(fromMbfDouble(c.bytes)), c.bits) << std::hex << int{c.bytes[7]};
  }
}

// Random doubles of every exponent come back bit for bit when the encoder
// stores them; the ones below 2^-128 store as zero.
TEST(FromMbfDouble, InvertsTheEncoder) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 2'000'000; ++i) {
    const std::uint64_t pattern = random();
    const auto value = std::bit_cast<double>(pattern);
    MbfDouble bytes{};
    if (toMbfDouble(value, bytes).failed()) continue;
    const double expected = bytes[7] == 0 ? 0.0 : value;
    ASSERT_EQ(bitsOf(fromMbfDouble(bytes)), bitsOf(expected)) << std::hex << pattern;
  }
  // The stored exponents proper, 2^-128 to below 2^127, for certain.
  for (int exponent = -128; exponent < 127; ++exponent) {
    const double value = -std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52),
                                     exponent);
    MbfDouble bytes{};
    ASSERT_EQ(toMbfDouble(value, bytes), kNoFailure);
    ASSERT_EQ(bitsOf(fromMbfDouble(bytes)), bitsOf(value)) << exponent;
  }
}

}  // namespace
}  // namespace talvik
