// The exports and the picture as one kind of writer that the segments are
// streamed through: begin with the header, one call per readable segment in
// index order, end. Each writes its text into an OutputSink.
#ifndef TALVIK_INSPECT_EXPORT_WRITER_H_
#define TALVIK_INSPECT_EXPORT_WRITER_H_

#include <cstdint>
#include <functional>

#include "database/segment_reader.h"
#include "inspect/output_sink.h"

namespace talvik {

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void begin(const DatabaseHeader& header) = 0;
  // REQUIRES: begin() was called; segment.points is not empty.
  virtual void segment(const Segment& segment) = 0;
  virtual void end() = 0;
};

struct StreamOutcome {
  std::uint64_t written = 0;     // segments handed to the writer
  std::uint64_t unreadable = 0;  // segments left out, each reported
  ReadStatus refusal;            // a read the system refused: the stream stopped there
};

// Called with each segment that cannot be read (kCorrupt): it is left out.
using ProblemSink = std::function<void(const ReadStatus&)>;
// Called now and then with the segments done so far and their total.
using StreamProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Streams every segment from the first through the writer, begin to end.
// Stops early (without end()) when the system refuses a read or when `out`
// has refused a write: there is no point in going on.
StreamOutcome streamSegments(SegmentReader& reader, ExportWriter& writer, const OutputSink& out,
                             const ProblemSink& problems, const StreamProgress& progress = {});

}  // namespace talvik

#endif  // TALVIK_INSPECT_EXPORT_WRITER_H_
