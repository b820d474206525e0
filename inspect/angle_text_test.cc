/*
 * Checks angleText against a table of exact strings covering both styles, each axis, rounding, the
 * vanishing letter and the fallback to decimal degrees.
 */
#include "inspect/angle_text.h"

#include <gtest/gtest.h>

namespace talvik {
namespace {

TEST(AngleTextTest, DegreesMinutesSecondsWithTheirLetterAndNoneForZero) {
  // Some rows pin the rounding: -1e-9 degrees is 0.00036 hundredths of a second, so it becomes 0
  // and loses its S; 59'59.999" is 359999.9 hundredths, so it carries into a full degree.
  struct Case {
    double degrees;
    Axis axis;
    AngleStyle style;
    const char* text;
  } const cases[] = {
      {40.0, Axis::kLatitude, AngleStyle::kFull, "40°00'00\"N"},
      {-106.0, Axis::kLongitude, AngleStyle::kFull, "106°00'00\"W"},
      {-105.95, Axis::kLongitude, AngleStyle::kFull, "105°57'00\"W"},
      {-40.5, Axis::kLatitude, AngleStyle::kFull, "40°30'00\"S"},
      {0.0, Axis::kLongitude, AngleStyle::kFull, "0°00'00\""},
      {-1e-9, Axis::kLatitude, AngleStyle::kFull, "0°00'00\""},
      {0.0, Axis::kLatitude, AngleStyle::kCompact, "0°"},
      {-0.0, Axis::kLongitude, AngleStyle::kCompact, "0°"},
      {0.5, Axis::kNone, AngleStyle::kFull, "0°30'00\""},
      {1.0 / 3600.0 / 4.0, Axis::kLongitude, AngleStyle::kFull, "0°00'00.25\"E"},
      {59.0 / 60.0 + 59.999 / 3600.0, Axis::kLatitude, AngleStyle::kFull, "1°00'00\"N"},
      {(90 * 3600 - 1) / 3600.0, Axis::kLatitude, AngleStyle::kFull, "89°59'59\"N"},
      {40.0, Axis::kLatitude, AngleStyle::kCompact, "40°N"},
      {40.5, Axis::kLatitude, AngleStyle::kCompact, "40°30'N"},
      {-(105 * 3600 + 57 * 60 + 18) / 3600.0, Axis::kLongitude, AngleStyle::kCompact,
       "105°57'18\"W"},
      {-1e30, Axis::kLatitude, AngleStyle::kFull, "1e+30°S"},
  };
  // A failing row is identified by its degrees in the message.
  for (const Case& c : cases) EXPECT_EQ(angleText(c.degrees, c.axis, c.style), c.text) << c.degrees;
}

}  // namespace
}  // namespace talvik
