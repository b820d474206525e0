// Angles in degrees as a person reads them on a map: degrees, minutes and
// seconds with a compass letter (none for 0°: the equator and the prime
// meridian lie on neither side).
#ifndef TALVIK_INSPECT_ANGLE_TEXT_H_
#define TALVIK_INSPECT_ANGLE_TEXT_H_

#include <string>

namespace talvik {

enum class Axis {
  kLatitude,   // N or S
  kLongitude,  // E or W
  kNone,       // no letter: a size, such as a spacing
};

enum class AngleStyle {
  kFull,     // 40°30'00"N, 105°57'00"W, 0°00'00.25"E: every part, seconds to 0.01
  kCompact,  // 40°N, 40°30'N, 105°57'18"W: trailing zero parts left out
};

// The magnitude rounded to 0.01 arc-seconds, then split; what rounds to
// zero has no letter. Values beyond a billion degrees (a corrupt file) are
// given as their decimal degrees and a letter.
std::string angleText(double degrees, Axis axis, AngleStyle style = AngleStyle::kFull);

}  // namespace talvik

#endif  // TALVIK_INSPECT_ANGLE_TEXT_H_
