#include "dialogue/dialogue_flow.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/records.h"
#include "dialogue/extent_entry.h"
#include "dialogue/index_file_probe.h"
#include "dialogue/refusal_message.h"
#include "dialogue/report_sites.h"
#include "dialogue/start_up_screen.h"
#include "dialogue/yes_no_answer.h"
#include "grid/graticule.h"

namespace talvik {

namespace {

constexpr FieldKind kTextField[] = {FieldKind::kText};
constexpr FieldKind kSingleField[] = {FieldKind::kSingle};

RunOutcome failedAt(FailureCode failure, ReportSite site) {
  return {failure, reportLocation(site)};
}

// Reads the single field of a one-field prompt.
FailureCode ask(Console& console, std::string_view prompt, std::span<const FieldKind> fields,
                AnswerField& answer) {
  std::vector<AnswerField> values;
  const FailureCode f = console.promptAndRead(prompt, false, fields, values);
  if (f.ok()) answer = values[0];
  return f;
}

// The retry message: columns 1-79 for a two-digit code, and no line break,
// so that the name prompt comes again right after "RETRY".
void showRetryMessage(Console& console, FailureCode failure) {
  console.printItem("AN ERROR ", PrintSeparator::kZone);
  console.printItem(static_cast<std::int16_t>(failure.number()), PrintSeparator::kZone);
  console.printItem(" HAS OCCURRED(SEE ORELAN MANUAL", PrintSeparator::kJoin);
  console.printItem("HIT ANY KEY TO RETRY", PrintSeparator::kJoin);
  console.readKey();
}

enum class NameStep { kFinish, kProceed, kAskAgain, kFailed };

// The name prompt, the existence test and the overwrite question.
NameStep askForName(Console& console, FileSystem& files, LocaleCharset charset, std::string& name,
                    RunOutcome& failure) {
  AnswerField answer;
  if (const FailureCode f = ask(console, "ENTER OUTPUT DATA BASE: ", kTextField, answer);
      f.failed()) {
    failure = failedAt(f, ReportSite::kNamePrompt);
    return NameStep::kFailed;
  }
  name = answer.text;
  if (name.empty()) return NameStep::kFinish;

  const FailureCode existence = probeIndexFile(files, name, charset);
  if (existence == failures::kFileNotFound) return NameStep::kProceed;
  if (existence.failed()) {
    showRetryMessage(console, existence);
    return NameStep::kAskAgain;
  }

  console.printItem("A FILE WITH THE NAME OF ", PrintSeparator::kJoin);
  console.printItem(name, PrintSeparator::kJoin);
  console.printItem(" ALREADY EXISTS", PrintSeparator::kEndLine);
  if (const FailureCode f = ask(console, kContinuePrompt, kTextField, answer); f.failed()) {
    failure = failedAt(f, ReportSite::kOverwriteQuestion);
    return NameStep::kFailed;
  }
  return textEquals(yesNoAnswer(answer.text), "Y") ? NameStep::kProceed : NameStep::kAskAgain;
}

// The title and segment code prompts.
FailureCode askForTitleAndCode(Console& console, GridSpec& spec, ReportSite& site) {
  AnswerField answer;
  site = ReportSite::kTitlePrompt;
  if (const FailureCode f = ask(console, "ENTER TITLE FOR OUTPUT DATA BASE: ", kTextField, answer);
      f.failed()) {
    return f;
  }
  spec.title = (answer.text + std::string(kTitleLength, ' ')).substr(0, kTitleLength);

  site = ReportSite::kCodePrompt;
  if (const FailureCode f = ask(console, "ENTER CODE FOR OUTPUT SEGMENTS: ", kSingleField, answer);
      f.failed()) {
    return f;
  }
  // A Single field holds a single-precision value, so this is exact.
  spec.segmentCode = static_cast<float>(answer.number);
  return kNoFailure;
}

// The finish step of every regular way out: close whatever is open.
RunOutcome finish(SegmentWriter& database) {
  if (const FailureCode f = database.closeDatabase(); f.failed()) {
    return failedAt(f, ReportSite::kFinalClose);
  }
  return {};
}

}  // namespace

RunOutcome runDialogue(Console& console, FileSystem& files, SegmentWriter& database,
                       LocaleCharset charset) {
  if (const FailureCode f = showStartUpScreen(console); f.failed()) {
    return failedAt(f, ReportSite::kStartUpScreen);
  }
  for (;;) {
    std::string name;
    RunOutcome failure;
    switch (askForName(console, files, charset, name, failure)) {
      case NameStep::kFinish:
        return finish(database);
      case NameStep::kAskAgain:
        continue;
      case NameStep::kFailed:
        return failure;
      case NameStep::kProceed:
        break;
    }

    GridSpec spec;
    ReportSite site = ReportSite::kTitlePrompt;
    if (const FailureCode f = askForTitleAndCode(console, spec, site); f.failed()) {
      return failedAt(f, site);
    }

    const ExtentOutcome extent = enterExtent(console, spec);
    switch (extent.result) {
      case ExtentResult::kFailed:
        return failedAt(extent.failure, extent.site);
      case ExtentResult::kBackToName:
        continue;
      case ExtentResult::kFinish:
        return finish(database);
      case ExtentResult::kAccepted:
        break;
    }

    // A grid the data base cannot hold is refused before any file is touched.
    if (const GridRefusal refusal = checkGridSpec(spec); refusal != GridRefusal::kNone) {
      console.printItem(refusalMessage(refusal), PrintSeparator::kEndLine);
      continue;
    }
    if (const FailureCode f = generateGraticule(database, systemTextOf(name, charset), spec);
        f.failed()) {
      // The records stored so far stay; the files are released before the
      // report, and the generation failure is the one reported.
      database.closeDatabase();
      return failedAt(f, ReportSite::kGeneration);
    }
    return finish(database);
  }
}

int endRun(Console& console, const RunOutcome& outcome) {
  if (outcome.failure == failures::kBreakRequest) return reportBreak(console);
  if (outcome.failure.failed()) return reportFatalFailure(console, outcome.failure, outcome.location);
  return endProgram(console, kNoFailure);
}

}  // namespace talvik
