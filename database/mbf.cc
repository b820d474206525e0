/*
 * Encodes IEEE numbers as MBF bytes by moving the bit fields and rebiasing the exponent, with no
 * rounding; overflow returns before a byte is written.
 */
#include "database/mbf.h"

#include <bit>

namespace talvik {

FailureCode toMbfSingle(float value, MbfSingle& bytes) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = bits >> 31;
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (exponent >= 254) return failures::kOverflow;
  if (exponent == 0) {
    bytes = MbfSingle{};
    return kNoFailure;
  }
  bytes[0] = static_cast<std::uint8_t>(fraction);
  bytes[1] = static_cast<std::uint8_t>(fraction >> 8);
  bytes[2] = static_cast<std::uint8_t>(sign << 7 | fraction >> 16);
  // The bias grows from 127 to 129: 1.0 goes from 127 to 0x81. A field of 254 would need 256, too
  // large for the byte.
  bytes[3] = static_cast<std::uint8_t>(exponent + 2);
  return kNoFailure;
}

FailureCode toMbfDouble(double value, MbfDouble& bytes) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t sign = bits >> 63;
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  const std::uint64_t fraction = (bits & 0xFFFFFFFFFFFFFull) << 3;  // 55 bits
  if (exponent >= 1150) return failures::kOverflow;
  // 895 becomes exponent byte 1; 894 would become 0, which means zero.
  if (exponent < 895) {
    bytes = MbfDouble{};
    return kNoFailure;
  }
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  // The loop wrote 48 of the 55 fraction bits; the top 7 go below the sign.
  bytes[6] = static_cast<std::uint8_t>(sign << 7 | fraction >> 48);
  bytes[7] = static_cast<std::uint8_t>(exponent - 894);
  return kNoFailure;
}

}  // namespace talvik
