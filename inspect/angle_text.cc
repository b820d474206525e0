/*
 * Turns a signed angle into text by rounding its magnitude once to a whole count of hundredths of
 * an arc-second and cutting the parts from that count, so any carry is done before the split and
 * minutes or seconds never print as 60.
 */
#include "inspect/angle_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "database/format/shortest_number.h"

namespace talvik {

std::string angleText(double degrees, Axis axis, AngleStyle style) {
  const bool negative = degrees < 0;
  std::string letter;
  if (axis == Axis::kLatitude) letter = negative ? "S" : "N";
  if (axis == Axis::kLongitude) letter = negative ? "W" : "E";
  const double magnitude = std::fabs(degrees);
  // Keeps the product below within 3.6e14, well inside 64 bits, and the whole degrees within ten
  // digits.
  if (magnitude > 1e9) return shortestText(magnitude) + "°" + letter;

  const auto hundredths = static_cast<std::int64_t>(std::nearbyint(magnitude * 360000.0));
  if (hundredths == 0) letter.clear();
  // For 105.955 degrees the count is 38143800: 105 whole, 6357 % 60 = 57 minutes, 381438 % 60 = 18
  // seconds, fraction 0.
  const std::int64_t whole = hundredths / 360000;
  const std::int64_t minutes = hundredths / 6000 % 60;
  const std::int64_t seconds = hundredths / 100 % 60;
  const std::int64_t fraction = hundredths % 100;

  char text[64];
  if (style == AngleStyle::kCompact && fraction == 0 && seconds == 0 && minutes == 0) {
    std::snprintf(text, sizeof text, "%lld°", static_cast<long long>(whole));
  } else if (style == AngleStyle::kCompact && fraction == 0 && seconds == 0) {
    std::snprintf(text, sizeof text, "%lld°%02lld'", static_cast<long long>(whole),
                  static_cast<long long>(minutes));
  } else if (fraction == 0) {
    std::snprintf(text, sizeof text, "%lld°%02lld'%02lld\"", static_cast<long long>(whole),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%lld°%02lld'%02lld.%02lld\"",
                  static_cast<long long>(whole), static_cast<long long>(minutes),
                  static_cast<long long>(seconds), static_cast<long long>(fraction));
  }
  return text + letter;
}

}  // namespace talvik
