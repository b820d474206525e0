#include "dialogue/arc_seconds.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace talvik {

ArcSecondsResult toArcSeconds(const DmsValue& dms, double sign) {
  // One operation per statement keeps every intermediate at 64-bit
  // significand precision and fixes the order of the additions.
  const long double fromDegrees = static_cast<long double>(dms.degrees) * 3600.0L;
  const long double fromMinutes = static_cast<long double>(dms.minutes) * 60.0L;
  const long double sum = fromDegrees + fromMinutes;
  const long double total = sum + static_cast<long double>(dms.seconds);
  const long double signedTotal = total * static_cast<long double>(sign);
  const long double rounded = std::nearbyintl(signedTotal);

  constexpr long double kLowest = std::numeric_limits<ArcSeconds>::min();
  constexpr long double kHighest = std::numeric_limits<ArcSeconds>::max();
  // Written so that a NaN fails as well.
  if (!(rounded >= kLowest && rounded <= kHighest)) {
    return {failures::kOverflow, 0};
  }
  return {kNoFailure, static_cast<ArcSeconds>(rounded)};
}

namespace {

std::uint32_t magnitude(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return value < 0 ? 0U - bits : bits;
}

}  // namespace

RemainderResult rangeRemainder(ArcSeconds from, ArcSeconds to, ArcSeconds step) {
  if (step == 0) return {failures::kDivisionByZero, 0};
  // Unsigned subtraction wraps without undefined behaviour; the conversion
  // back to signed is modular.
  const auto difference =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
  const std::uint32_t rest = magnitude(difference) % magnitude(step);
  // rest < |step| <= 2^31, so its negation fits as well.
  const std::int64_t signedRest =
      difference < 0 ? -static_cast<std::int64_t>(rest) : static_cast<std::int64_t>(rest);
  return {kNoFailure, static_cast<ArcSeconds>(signedRest)};
}

}  // namespace talvik
