/*
 * Pulls entries and points from the reader and pushes them to the writer, one segment at a time.
 * An unreadable entry is reported and skipped, while a system error or a failure among the points
 * ends the stream with that status as the refusal. The writer's calls return nothing, so a failed
 * write shows only in the sink's error, tested between steps.
 */
#include "inspect/export_writer.h"

#include "database/segments/entry_run.h"

namespace talvik {

namespace {
constexpr std::uint64_t kProgressEvery = 4096;  // segments between two progress calls
}

StreamOutcome streamSegments(SegmentReader& reader, ExportWriter& writer, const OutputSink& out,
                             const ProblemSink& problems, const StreamProgress& progress,
                             const SegmentAdmission& admit) {
  StreamOutcome outcome;
  const std::uint64_t total = reader.segmentCount();
  reader.rewind();
  writer.begin(reader.header());
  SegmentEntry entry;
  ReadStatus status;
  EntryRun entries;
  std::uint64_t done = 0;
  while (out.error() == 0 && done < total) {
    // Entries are numbered from 1, so done is raised before the read.
    status = entries.read(reader, ++done, total, entry);
    if (progress && done % kProgressEvery == 0) progress(done, total);
    if (status.kind == ReadStatus::Kind::kSystem) {
      outcome.refusal = status;
      return outcome;
    }
    ++outcome.streamed;
    // Asked before the status is tested, so the admission sees unreadable entries too; they count
    // as unreadable whatever it answers.
    const bool admitted = !admit || admit(entry, status);
    if (!status.ok()) {
      ++outcome.unreadable;
      if (problems) problems(status);
      continue;
    }
    if (!admitted) {
      ++outcome.refused;
      continue;
    }
    writer.beginSegment(entry);
    std::span<const GeoPoint> block;
    // An empty block with an ok status ends the segment.
    while (out.error() == 0 && (status = reader.readPoints(block)).ok() && !block.empty()) {
      writer.points(block);
    }
    if (!status.ok()) {
      outcome.refusal = status;
      return outcome;
    }
    // A segment cut short by a failed write is not counted as written.
    if (out.error() != 0) return outcome;
    writer.endSegment();
    ++outcome.written;
  }
  if (out.error() != 0) return outcome;
  writer.end();
  if (progress) progress(total, total);
  return outcome;
}

}  // namespace talvik
