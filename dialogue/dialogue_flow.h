// The dialogue flow: the program's one main loop, from the start-up
// screen through the name, the existence test, the title, the segment code
// and the extent entry to the generation of the data base and the finish
// step.
#ifndef TALVIK_DIALOGUE_DIALOGUE_FLOW_H_
#define TALVIK_DIALOGUE_DIALOGUE_FLOW_H_

#include "base/code_page_437.h"
#include "base/failure_code.h"
#include "console/console.h"
#include "console/fatal_report.h"
#include "database/files/file_system.h"
#include "database/segments/segment_writer.h"

namespace talvik {

// How a run of the dialogue ended.
struct RunOutcome {
  // kNoFailure after a regular end (empty name, "N" to the continue
  // question, or a written data base closed again); otherwise the failure
  // that ends the program, failures::kBreakRequest after a break request.
  FailureCode failure;
  // Where an ordinary failure arose (stage and code address).
  FailureLocation location;
};

// Runs the whole dialogue on the given devices. Failures are returned, not
// reported: the caller hands the outcome to endRun. `files` serves the
// existence test; `database` writes through the same file system. The data
// base name is typed in code page 437 and its files are named in the
// locale's character set (systemTextOf): "café" typed, or read from a file,
// in a UTF-8 locale writes CAFé.NDX.
// REQUIRES: `database` is closed.
RunOutcome runDialogue(Console& console, FileSystem& files, SegmentWriter& database,
                       LocaleCharset charset = LocaleCharset::kBytes);

// The one place where an outcome becomes the program's end: the fatal
// report for a failure, the break report for a break request, the plain
// end otherwise. Returns the exit status: 0, the failure number, or 130.
int endRun(Console& console, const RunOutcome& outcome);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_DIALOGUE_FLOW_H_
