/*
 * Asks for the four boundaries and two spacings of a grid, stores them as signed arc seconds and
 * settles whether the box may be used. A table drives the prompts: enterStep repeats one row until
 * its compass letter is valid, and enterExtent stops at the first row that fails. The full box
 * then goes to checkExtent, whose messages are printed before its decision is acted on. The spec
 * is filled row by row, so after a failure it holds just the values entered so far.
 */
#include "dialogue/extent_entry.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.h"
#include "dialogue/arc_seconds.h"
#include "dialogue/extent_checks.h"
#include "dialogue/yes_no_answer.h"

namespace talvik {

namespace {

// The values are the column numbers of kHemisphereSign, so they must stay 0 and 1.
enum Axis { kLatitude = 0, kLongitude = 1 };

// Indexed by compass index (1 or 2, stored at 0 and 1) and axis: north and
// east are positive, south and west negative.
constexpr double kHemisphereSign[2][2] = {{+1.0, +1.0}, {-1.0, -1.0}};

// The order matches the answer: enterStep reads the numbers from fields 0 to 2 and the letter from
// field 3.
constexpr FieldKind kBoundaryFields[] = {FieldKind::kDouble, FieldKind::kDouble,
                                         FieldKind::kDouble, FieldKind::kText};
constexpr FieldKind kSpacingFields[] = {FieldKind::kDouble, FieldKind::kDouble,
                                        FieldKind::kDouble};
constexpr FieldKind kAnswerField[] = {FieldKind::kText};

// One row of the prompt table; the member pointer names the spec field that receives the value.
struct ExtentStep {
  std::string_view prompt;        // 37 characters: every answer starts in column 38
  bool boundary;                  // a compass letter follows the three numbers
  std::string_view indexOneLetter;
  std::string_view indexTwoLetter;
  Axis axis;
  ArcSeconds GridSpec::*result;
};

// The prompts appear in this order.
constexpr std::array kSteps = {
    ExtentStep{"ENTER SOUTHERN BOUNDARY(DD,MM,SS,C): ", true, "N", "S", kLatitude,
               &GridSpec::south},
    ExtentStep{"ENTER NORTHERN BOUNDARY(DD,MM,SS,C): ", true, "N", "S", kLatitude,
               &GridSpec::north},
    ExtentStep{"ENTER DELTA LATITUDE(DD,MM,SS):      ", false, "", "", kLatitude,
               &GridSpec::latStep},
    ExtentStep{"ENTER WESTERN BOUNDARY(DDD,MM,SS,C): ", true, "E", "W", kLongitude,
               &GridSpec::west},
    ExtentStep{"ENTER EASTERN BOUNDARY(DDD,MM,SS,C): ", true, "E", "W", kLongitude,
               &GridSpec::east},
    ExtentStep{"ENTER DELTA LONGITUDE(DDD,MM,SS):    ", false, "", "", kLongitude,
               &GridSpec::lonStep},
};

constexpr bool allPromptsAre37Long() {
  for (const ExtentStep& step : kSteps) {
    if (step.prompt.size() != 37) return false;
  }
  return true;
}
// A prompt of another length stops the build.
static_assert(allPromptsAre37Long());

ExtentOutcome failed(FailureCode failure, ReportSite site) {
  return {ExtentResult::kFailed, failure, site};
}

// The site is a filler here, as there is no failure to locate.
ExtentOutcome ended(ExtentResult result) { return {result, kNoFailure, ReportSite::kExtentPrompt}; }

// Asks one step until its compass letter is valid and stores the value.
ExtentOutcome enterStep(Console& console, const ExtentStep& step, GridSpec& spec) {
  std::vector<AnswerField> values;
  for (;;) {
    // Spacings have no fourth field, so values[3] may be read only when step.boundary is set.
    const std::span<const FieldKind> fields =
        step.boundary ? std::span<const FieldKind>(kBoundaryFields)
                      : std::span<const FieldKind>(kSpacingFields);
    if (const FailureCode f = console.promptAndRead(step.prompt, false, fields, values);
        f.failed()) {
      return failed(f, ReportSite::kExtentPrompt);
    }
    double sign = 1.0;
    if (step.boundary) {
      // Upper case lets "n" pass for "N".
      const std::string letter = upperCase(values[3].text);
      int compassIndex = 0;
      if (textEquals(letter, step.indexOneLetter)) {
        compassIndex = 1;
      } else if (textEquals(letter, step.indexTwoLetter)) {
        compassIndex = 2;
      } else {
        // The same prompt comes again and the numbers must be retyped with the letter; earlier
        // steps keep their values.
        console.printItem("INVALID COMPASS CODE", PrintSeparator::kEndLine);
        continue;
      }
      // For 106,0,0,W the letter is the second one, so row 1 gives -1.0 and the result is -381600.
      sign = kHemisphereSign[compassIndex - 1][step.axis];
    }
    const ArcSecondsResult converted =
        toArcSeconds({values[0].number, values[1].number, values[2].number}, sign);
    if (converted.failure.failed()) return failed(converted.failure, ReportSite::kExtentConversion);
    spec.*step.result = converted.value;
    return ended(ExtentResult::kAccepted);
  }
}

}  // namespace

ExtentOutcome enterExtent(Console& console, GridSpec& spec) {
  for (const ExtentStep& step : kSteps) {
    const ExtentOutcome stepOutcome = enterStep(console, step, spec);
    if (stepOutcome.result != ExtentResult::kAccepted) return stepOutcome;
  }

  const ExtentVerdict verdict = checkExtent(spec);
  // Printing comes before the switch, so a latitude warning is still shown when the longitude
  // spacing turns out to be zero.
  for (const std::string_view message : verdict.messages) {
    console.printItem(message, PrintSeparator::kEndLine);
  }
  switch (verdict.decision) {
    case ExtentDecision::kAccept:
      return ended(ExtentResult::kAccepted);
    case ExtentDecision::kBackToName:
      return ended(ExtentResult::kBackToName);
    case ExtentDecision::kDivisionByZero:
      return failed(failures::kDivisionByZero, ReportSite::kExtentDivision);
    case ExtentDecision::kAskToContinue:
      // Only this decision goes on to the question below; the others have returned.
      break;
  }

  std::vector<AnswerField> answer;
  if (const FailureCode f = console.promptAndRead(kContinuePrompt, false, kAnswerField, answer);
      f.failed()) {
    return failed(f, ReportSite::kContinueQuestion);
  }
  // Just an "N" from yesNoAnswer finishes the run; any other result accepts the box despite its
  // warnings.
  return ended(textEquals(yesNoAnswer(answer[0].text), "N") ? ExtentResult::kFinish
                                                            : ExtentResult::kAccepted);
}

}  // namespace talvik
