// The stepping rule shared by every counted loop of the graticule: signed
// 32-bit counters, limits and steps whose sums and differences wrap like the
// machine's 32-bit registers, and the loop test that depends on the step's
// sign.
#ifndef TALVIK_GRID_STEPPING_RULE_H_
#define TALVIK_GRID_STEPPING_RULE_H_

#include <cstdint>

#include "grid/grid_spec.h"

namespace talvik {

// a + b in 32-bit two's complement arithmetic. Computed through unsigned
// values, so a sum that leaves the range wraps instead of being undefined.
constexpr ArcSeconds wrappingAdd(ArcSeconds a, ArcSeconds b) {
  return static_cast<ArcSeconds>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// a - b in 32-bit two's complement arithmetic, wrapping like wrappingAdd.
constexpr ArcSeconds wrappingSubtract(ArcSeconds a, ArcSeconds b) {
  return static_cast<ArcSeconds>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Whether a loop makes another pass: with a negative step while the counter
// is at or above the limit, otherwise while it is at or below the limit.
constexpr bool passRuns(ArcSeconds counter, ArcSeconds limit, ArcSeconds step) {
  return step < 0 ? counter >= limit : counter <= limit;
}

// The spacing of the points along a parallel piece: lonStep / 10 rounded to
// the nearest integer, ties to even (5 gives 0, 15 gives 2, 25 gives 2).
// Computed exactly in integers; equal to nearbyint(lonStep / 10.0).
constexpr ArcSeconds pointStepFor(ArcSeconds lonStep) {
  const ArcSeconds quotient = lonStep / 10;  // truncated toward zero
  const ArcSeconds remainder = lonStep % 10;  // carries lonStep's sign
  const ArcSeconds away = lonStep < 0 ? -1 : 1;
  const ArcSeconds size = remainder < 0 ? -remainder : remainder;
  if (size > 5 || (size == 5 && quotient % 2 != 0)) {
    return quotient + away;
  }
  return quotient;
}

}  // namespace talvik

#endif  // TALVIK_GRID_STEPPING_RULE_H_
