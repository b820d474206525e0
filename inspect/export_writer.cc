#include "inspect/export_writer.h"

namespace talvik {

namespace {
constexpr std::uint64_t kProgressEvery = 4096;  // segments between two progress calls
}

StreamOutcome streamSegments(SegmentReader& reader, ExportWriter& writer, const OutputSink& out,
                             const ProblemSink& problems, const StreamProgress& progress) {
  StreamOutcome outcome;
  const std::uint64_t total = reader.segmentCount();
  reader.rewind();
  writer.begin(reader.header());
  Segment segment;
  ReadStatus status;
  std::uint64_t done = 0;
  while (out.error() == 0 && reader.next(segment, status)) {
    ++done;
    if (progress && done % kProgressEvery == 0) progress(done, total);
    if (status.kind == ReadStatus::Kind::kSystem) {
      outcome.refusal = status;
      return outcome;
    }
    if (!status.ok() || segment.points.empty()) {
      ++outcome.unreadable;
      if (problems) problems(status);
      continue;
    }
    writer.segment(segment);
    ++outcome.written;
  }
  if (out.error() != 0) return outcome;
  writer.end();
  if (progress) progress(total, total);
  return outcome;
}

}  // namespace talvik
