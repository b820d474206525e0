// The checks made on a complete set of boundaries and spacings: the two
// ordering checks and the two divisibility checks, in their fixed order.
#ifndef TALVIK_DIALOGUE_EXTENT_CHECKS_H_
#define TALVIK_DIALOGUE_EXTENT_CHECKS_H_

#include <string_view>
#include <vector>

#include "base/failure_code.h"
#include "grid/grid_spec.h"

namespace talvik {

inline constexpr std::string_view kLatitudeOrderMessage = "ENDING LATITUDE IS < STARTING LATITUDE";
inline constexpr std::string_view kLongitudeOrderMessage =
    "ENDING LONGITUDE IS < STARTING LONGITUDE";
inline constexpr std::string_view kLatitudeWarning =
    "WARNING - DELTA OF LATITUDE IS NOT MULTIPLE OF RANGE";
inline constexpr std::string_view kLongitudeWarning =
    "WARNING - DELTA OF LONGITUDE IS NOT MULTIPLE OF RANGE";

enum class ExtentDecision {
  kAccept,            // no message: generate
  kBackToName,        // an ordering message: start again at the name prompt
  kAskToContinue,     // one or two warnings: ask the continue question
  kDivisionByZero,    // a zero spacing: failure 11 (after any earlier warning)
};

struct ExtentVerdict {
  // The messages to print, in order, each on a line of its own.
  std::vector<std::string_view> messages;
  ExtentDecision decision = ExtentDecision::kAccept;
};

// Latitude ordering, longitude ordering, latitude divisibility, longitude
// divisibility. An ordering failure stops the checks; so does a zero
// spacing, so a zero latitude spacing ends them before the longitude check.
ExtentVerdict checkExtent(const GridSpec& spec);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_EXTENT_CHECKS_H_
