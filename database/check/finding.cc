#include "database/check/finding.h"

#include <algorithm>

#include "database/format/count_text.h"

namespace talvik {
namespace {

const char* const kWarningTexts[kWarningKinds] = {
    "latitude outside -90 to 90",
    "longitude outside -180 to 180",
    "outside the box of the corners",
    "a segment of a single point is no line",
};

}  // namespace

std::string Finding::place() const {
  std::string where = file;
  if (firstRecord != 0 && lastRecord > firstRecord) {
    where += " records " + std::to_string(firstRecord) + " to " + std::to_string(lastRecord);
  } else if (firstRecord != 0) {
    where += " record " + std::to_string(firstRecord);
  }
  return where;
}

std::string Finding::line() const {
  return place() + (severity == Severity::kError ? ": error: " : ": warning: ") + text;
}

void WarningRuns::add(WarningKind kind, const std::string& file, std::uint64_t record) {
  addRun(kind, file, record, record);
}

void WarningRuns::addRun(WarningKind kind, const std::string& file, std::uint64_t first,
                         std::uint64_t last) {
  Gathered& gathered = gathered_[static_cast<std::size_t>(kind)];
  for (std::uint64_t r = first; r <= last;) {
    // A record right behind the last run carries it on, and so does each one
    // after it; a record equal to its last one (a point of two segments) is
    // passed over, and the next carries it on. The record numbers first:
    // they are cheaper to compare than the names.
    if (!gathered.runs.empty() &&
        (gathered.runs.back().last + 1 == r || gathered.runs.back().last == r) &&
        gathered.runs.back().file == file) {
      gathered.runs.back().last = last;
      return;
    }
    if (gathered.runs.size() < kMaxRuns) {
      gathered.runs.push_back({file, r, last});
      return;
    }
    // Beyond the limit records are only counted, up to one that meets the
    // last run again, if any does.
    const bool ahead = !gathered.runs.empty() && gathered.runs.back().last > r &&
                       gathered.runs.back().file == file;
    const std::uint64_t counted = ahead ? std::min(last, gathered.runs.back().last - 1) : last;
    // The name is copied only when it changes.
    if (gathered.moreRecords == 0 || gathered.moreFile != file) gathered.moreFile = file;
    gathered.moreRecords += counted - r + 1;
    r = counted + 1;
  }
}

void WarningRuns::append(const WarningRuns& later) {
  for (std::size_t kind = 0; kind < kWarningKinds; ++kind) {
    Gathered& gathered = gathered_[kind];
    const Gathered& more = later.gathered_[kind];
    // Records in rising order: a run either carries on the last one here,
    // takes a place of its own, or (all places taken) is only counted.
    for (const Run& run : more.runs) {
      if (!gathered.runs.empty() && gathered.runs.back().last + 1 == run.first &&
          gathered.runs.back().file == run.file) {
        gathered.runs.back().last = run.last;
      } else if (gathered.runs.size() < kMaxRuns) {
        gathered.runs.push_back(run);
      } else {
        gathered.moreRecords += run.last - run.first + 1;
        gathered.moreFile = run.file;
      }
    }
    // `later` counts records only once its places are taken, behind its
    // last run and not next to it: here they come behind every place too.
    if (more.moreRecords != 0) {
      gathered.moreRecords += more.moreRecords;
      gathered.moreFile = more.moreFile;
    }
  }
}

void WarningRuns::flush(const FindingSink& sink) const {
  for (std::size_t kind = 0; kind < kWarningKinds; ++kind) {
    const Gathered& gathered = gathered_[kind];
    for (const Run& run : gathered.runs) {
      sink({Severity::kWarning, run.file, run.first, run.last, kWarningTexts[kind]});
    }
    if (gathered.moreRecords != 0) {
      sink({Severity::kWarning, gathered.moreFile, 0, 0,
            std::string(kWarningTexts[kind]) + " in " +
                countText(gathered.moreRecords, "more record")});
    }
  }
}

}  // namespace talvik
