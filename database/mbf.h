// The two number encodings of the data base files: MBF single (4 bytes, in
// the index file) and MBF double (8 bytes, in the coordinate file).
//
// An MBF number is a sign, a fraction with a hidden leading 1 and an
// exponent E biased by 129: value = (-1)^sign * (1 + fraction / 2^bits) *
// 2^(E - 129), and 0 when E = 0. The bytes hold the fraction from its least
// significant byte up; the byte before the last carries the sign in its top
// bit above the fraction's top bits; the last byte is E.
//
// Both encoders carry the IEEE value over exactly, without rounding afresh.
#ifndef TALVIK_DATABASE_MBF_H_
#define TALVIK_DATABASE_MBF_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/failure_code.h"

namespace talvik {

using MbfSingle = std::array<std::uint8_t, 4>;
using MbfDouble = std::array<std::uint8_t, 8>;

// Both encoders are inline: they run for every number of every record.

// Encodes an IEEE single. Zero, -0 and every subnormal single give four
// zero bytes. Fails with failures::kOverflow for a magnitude of 2^127 or
// more (infinities and NaNs included), leaving `bytes` unchanged.
inline FailureCode toMbfSingle(float value, MbfSingle& bytes) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent >= 254) return failures::kOverflow;
  std::uint32_t word = 0;  // the MBF bytes, least significant first
  if (exponent != 0) {
    const std::uint32_t sign = bits >> 31;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    word = (exponent + 2) << 24 | sign << 23 | fraction;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
  return kNoFailure;
}

// Encodes an IEEE double: its 52 fraction bits followed by three zero bits.
// Every magnitude below 2^-128 (zeros included) gives eight zero bytes.
// Fails with failures::kOverflow for a magnitude of 2^127 or more
// (infinities and NaNs included), leaving `bytes` unchanged.
inline FailureCode toMbfDouble(double value, MbfDouble& bytes) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if (exponent >= 1150) return failures::kOverflow;
  std::uint64_t word = 0;  // the MBF bytes, least significant first
  if (exponent >= 895) {
    const std::uint64_t sign = bits >> 63;
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    word = (exponent - 894) << 56 | sign << 55 | fraction << 3;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
  return kNoFailure;
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_MBF_H_
