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
#include <cstdint>

#include "console/failure_code.h"

namespace talvik {

using MbfSingle = std::array<std::uint8_t, 4>;
using MbfDouble = std::array<std::uint8_t, 8>;

// Encodes an IEEE single. Zero, -0 and every subnormal single give four
// zero bytes. Fails with failures::kOverflow for a magnitude of 2^127 or
// more (infinities and NaNs included), leaving `bytes` unchanged.
FailureCode toMbfSingle(float value, MbfSingle& bytes);

// Encodes an IEEE double: its 52 fraction bits followed by three zero bits.
// Every magnitude below 2^-128 (zeros included) gives eight zero bytes.
// Fails with failures::kOverflow for a magnitude of 2^127 or more
// (infinities and NaNs included), leaving `bytes` unchanged.
FailureCode toMbfDouble(double value, MbfDouble& bytes);

}  // namespace talvik

#endif  // TALVIK_DATABASE_MBF_H_
