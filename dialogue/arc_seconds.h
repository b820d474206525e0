// Whole arc-seconds from the degrees, minutes and seconds an operator types,
// and the remainder of a grid range by its spacing.
#ifndef TALVIK_DIALOGUE_ARC_SECONDS_H_
#define TALVIK_DIALOGUE_ARC_SECONDS_H_

#include "base/failure_code.h"
#include "grid/grid_spec.h"

namespace talvik {

// The three numbers of one boundary or spacing answer, as typed: any value,
// sign and fraction allowed, minutes and seconds not limited to 0-59.
struct DmsValue {
  double degrees = 0.0;
  double minutes = 0.0;
  double seconds = 0.0;
};

struct ArcSecondsResult {
  FailureCode failure;  // 6 when the rounded value leaves the signed 32-bit range
  ArcSeconds value = 0;
};

// sign × ((degrees × 3600 + minutes × 60) + seconds), each step in extended
// precision (64-bit significand), then rounded once to the nearest integer,
// ties to even. A spacing passes sign 1.0.
// REQUIRES: sign is +1.0 or -1.0; the default rounding mode is in force.
ArcSecondsResult toArcSeconds(const DmsValue& dms, double sign);

struct RemainderResult {
  FailureCode failure;  // 11 when step is 0
  ArcSeconds remainder = 0;
};

// The remainder of (to - from) by step. The difference is formed in 32-bit
// two's-complement arithmetic and wraps; the remainder has the sign of that
// difference and the magnitude |difference| mod |step|, both magnitudes
// taken as unsigned 32-bit values.
RemainderResult rangeRemainder(ArcSeconds from, ArcSeconds to, ArcSeconds step);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_ARC_SECONDS_H_
