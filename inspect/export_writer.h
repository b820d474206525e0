// The exports and the picture as one kind of writer that the segments are
// streamed through: begin with the header; for each readable segment in
// index order its entry, its points a block at a time as they are read, and
// its end; end. Each writes its text into an OutputSink as it goes, so that
// memory stays the same however many points a segment has.
#ifndef TALVIK_INSPECT_EXPORT_WRITER_H_
#define TALVIK_INSPECT_EXPORT_WRITER_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "database/segments/segment_reader.h"
#include "inspect/output_sink.h"

namespace talvik {

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void begin(const DatabaseHeader& header) = 0;
  // REQUIRES: begin() was called; the reader accepted the entry's record
  // numbers. Followed by the entry's points in order (as many as the entry
  // names, in blocks of any size) and endSegment().
  virtual void beginSegment(const SegmentEntry& entry) = 0;
  virtual void points(std::span<const GeoPoint> block) = 0;
  virtual void endSegment() = 0;
  virtual void end() = 0;
};

struct StreamOutcome {
  std::uint64_t written = 0;     // segments handed to the writer
  std::uint64_t unreadable = 0;  // segments left out, each reported
  std::uint64_t refused = 0;     // readable segments the admission left out
  std::uint64_t streamed = 0;    // segments read, from the first on
  ReadStatus refusal;            // a read that failed midway: the stream stopped there
};

// Called with each segment that cannot be read (kCorrupt): it is left out.
using ProblemSink = std::function<void(const ReadStatus&)>;
// Called now and then with the segments done so far and their total.
using StreamProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Called with every segment's entry as it is read, in index order, readable
// or not; false leaves a readable one out.
using SegmentAdmission = std::function<bool(const SegmentEntry&, const ReadStatus&)>;

// Streams every segment from the first through the writer, begin to end.
// Stops early (without end()) when the system refuses a read, when a
// segment's points end before its entry's last record (the file was
// shortened while it was read: the output holds part of that segment), or
// when `out` has refused a write: there is no point in going on. The
// refusal says which read it was.
StreamOutcome streamSegments(SegmentReader& reader, ExportWriter& writer, const OutputSink& out,
                             const ProblemSink& problems, const StreamProgress& progress = {},
                             const SegmentAdmission& admit = {});

}  // namespace talvik

#endif  // TALVIK_INSPECT_EXPORT_WRITER_H_
