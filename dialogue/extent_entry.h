// The extent entry: the six prompts for the boundaries and spacings of the
// grid, their conversion to arc-seconds, the checks and, after a warning,
// the continue question.
#ifndef TALVIK_DIALOGUE_EXTENT_ENTRY_H_
#define TALVIK_DIALOGUE_EXTENT_ENTRY_H_

#include "base/failure_code.h"
#include "console/console.h"
#include "dialogue/report_sites.h"
#include "grid/grid_spec.h"

namespace talvik {

enum class ExtentResult {
  kAccepted,    // checks passed (a warning, if any, was confirmed): generate
  kBackToName,  // an ordering message was printed: start again at the name prompt
  kFinish,      // a warning was shown and the operator answered "N" or nothing
  kFailed,      // `failure` ends the program
};

struct ExtentOutcome {
  ExtentResult result = ExtentResult::kAccepted;
  FailureCode failure;                       // set for kFailed only
  ReportSite site = ReportSite::kExtentPrompt;  // where the failure arose
};

// Asks the six prompts in order and stores south, north, latStep, west,
// east and lonStep of `spec` (each before the next prompt is shown); title
// and segmentCode stay untouched. An invalid compass letter prints
// "INVALID COMPASS CODE" and repeats the same prompt. Failures: 6 for a
// value beyond the signed 32-bit range, 11 for a zero spacing, and the 62 or
// break request of promptAndRead. Touches no file.
// When kAccepted: north >= south, east >= west, latStep != 0, lonStep != 0.
ExtentOutcome enterExtent(Console& console, GridSpec& spec);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_EXTENT_ENTRY_H_
