// The one table of report sites: for every step of the dialogue that can
// fail, the program stage and the code address that the fatal report names.
#ifndef TALVIK_DIALOGUE_REPORT_SITES_H_
#define TALVIK_DIALOGUE_REPORT_SITES_H_

#include "console/fatal_report.h"

namespace talvik {

// Program stages, as the fatal report prints them.
inline constexpr std::uint16_t kStageStartUp = 0;
inline constexpr std::uint16_t kStageNamePrompt = 500;
inline constexpr std::uint16_t kStageExistenceTest = 520;
inline constexpr std::uint16_t kStageGridEntry = 610;
inline constexpr std::uint16_t kStageProgramEnd = 999;
inline constexpr std::uint16_t kStageWriter = 7470;

enum class ReportSite {
  kStartUpScreen,      // cursor placement of the start-up screen
  kNamePrompt,         // answer to the data base name prompt
  kOverwriteQuestion,  // answer to the overwrite question
  kTitlePrompt,        // answer to the title prompt
  kCodePrompt,         // answer to the segment code prompt
  kExtentPrompt,       // answer to a boundary or spacing prompt
  kExtentConversion,   // a boundary or spacing beyond the 32-bit range
  kExtentDivision,     // a zero spacing in a divisibility check
  kContinueQuestion,   // answer to the continue question after a warning
  kGeneration,         // a writer operation during generation
  kFinalClose,         // the writer's close in the finish step
  kUnforeseen,         // a failure no step foresees (memory exhausted): the program's end
};

FailureLocation reportLocation(ReportSite site);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_REPORT_SITES_H_
