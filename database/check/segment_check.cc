/*
 * Runs the file and corner checks and then the segments over one CheckState. A refused read
 * returns at once, so the stale findings and gathered warnings then reach neither the sink nor the
 * counts.
 */
#include "database/check/segment_check.h"

#include "database/check/check_state.h"
#include "database/check/chunked_check.h"
#include "database/check/header_check.h"

namespace talvik {

ReadStatus checkDatabase(SegmentReader& reader, const FindingSink& sink, CheckCounts& counts,
                         const CheckProgress& progress, const CheckSplit& split) {
  // Clears the caller's totals, so one CheckCounts can serve several checks.
  counts = {};
  CheckState state(reader, sink, counts);
  checkFiles(state);
  checkCorners(state);
  const ReadStatus status = checkSegments(state, reader, progress, split);
  if (!status.ok()) return status;
  // The warnings, once every error is out: stale records first.
  state.flushWarnings();
  for (const Finding& stale : state.staleFindings) {
    ++counts.warnings;
    sink(stale);
  }
  state.warnings.flush([&](const Finding& finding) {
    ++counts.warnings;
    sink(finding);
  });
  return status;
}

Finding findingOfOpenFailure(const ReadStatus& status) {
  return {Severity::kError, status.file(), status.record(), status.record(), status.detail()};
}

}  // namespace talvik
