// The two number encodings of the data base files: MBF single (4 bytes, in
// the index file) and MBF double (8 bytes, in the coordinate file).
//
// An MBF number is a sign, a fraction with a hidden leading 1 and an
// exponent E biased by 129: value = (-1)^sign * (1 + fraction / 2^bits) *
// 2^(E - 129), and 0 when E = 0. The bytes hold the fraction from its least
// significant byte up; the byte before the last carries the sign in its top
// bit above the fraction's top bits; the last byte is E.
//
// Both encoders carry the IEEE value over exactly, without rounding afresh;
// the decoders give every value the encoders produce back bit for bit and
// are defined for every byte pattern.
#ifndef TALVIK_DATABASE_MBF_H_
#define TALVIK_DATABASE_MBF_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/failure_code.h"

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

// Whether toMbfDouble stores the value: a magnitude below 2^127 (neither an
// infinity nor a NaN).
inline bool inMbfDoubleRange(double value) {
  return ((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF) < 1150;
}

// Encodes an IEEE double: its 52 fraction bits followed by three zero bits.
// Every magnitude below 2^-128 (zeros included) gives eight zero bytes.
// Fails with failures::kOverflow for a magnitude of 2^127 or more
// (infinities and NaNs included), leaving `bytes` unchanged.
inline FailureCode toMbfDouble(double value, MbfDouble& bytes) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if (!inMbfDoubleRange(value)) return failures::kOverflow;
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

// Decodes an MBF single. Exponent byte 0 is zero (+0.0) whatever the other
// bytes hold. Exponents 3 to 255 are IEEE normals and carry over exactly;
// exponents 1 and 2 (magnitudes 2^-128 to below 2^-126, never written by
// toMbfSingle) lie in the single's subnormal range and are rounded to the
// nearest subnormal, ties to even.
inline float fromMbfSingle(const MbfSingle& bytes) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) word |= std::uint32_t{bytes[i]} << (8 * i);
  const std::uint32_t exponent = word >> 24;
  if (exponent == 0) return 0.0F;
  const std::uint32_t sign = (word >> 23) & 1;
  const std::uint32_t fraction = word & 0x7FFFFF;
  std::uint32_t magnitude = (exponent - 2) << 23 | fraction;
  if (exponent < 3) {
    // Units of the smallest subnormal, 2^-149: the significand halved once
    // (E = 2) or twice (E = 1). A carry out of the fraction makes the
    // smallest normal, whose bits follow on.
    const std::uint32_t significand = 0x800000 | fraction;
    const std::uint32_t shift = 3 - exponent;
    const std::uint32_t rest = significand & ((1U << shift) - 1);
    const std::uint32_t half = 1U << (shift - 1);
    magnitude = significand >> shift;
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
  }
  return std::bit_cast<float>(sign << 31 | magnitude);
}

// Decodes an MBF double. Exponent byte 0 is zero (+0.0) whatever the other
// bytes hold. The 55-bit fraction is rounded to the double's 52 bits, ties
// to even (exact for everything toMbfDouble writes, whose three lowest
// fraction bits are zero); a carry out of the fraction raises the exponent.
// Every result is a finite normal double of at most 2^127 in magnitude.
inline double fromMbfDouble(const MbfDouble& bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  const std::uint64_t exponent = word >> 56;
  if (exponent == 0) return 0.0;
  const std::uint64_t sign = (word >> 55) & 1;
  const std::uint64_t fraction = word & 0x7FFFFFFFFFFFFFull;
  const std::uint64_t rest = fraction & 7;
  std::uint64_t magnitude = (exponent + 894) << 52 | fraction >> 3;
  if (rest > 4 || (rest == 4 && (magnitude & 1) != 0)) ++magnitude;
  return std::bit_cast<double>(sign << 63 | magnitude);
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_MBF_H_
