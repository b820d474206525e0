#include "database/check/chunked_check.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "database/check/entry_check.h"
#include "database/check/header_check.h"
#include "database/check/ordered_chunks.h"

namespace talvik {
namespace {

constexpr std::uint64_t kProgressEvery = 65536;  // segments
// Each thread of a split check reads through blocks of its own of this size.
constexpr std::size_t kChunkBlockBytes = 16 * 1024;

const FindingSink kNoSink = [](const Finding&) {};

// What a thread found in one chunk of segments.
struct ChunkResult {
  bool refused = false;  // a read was refused (kSystem): from here on in order
  bool errors = false;   // errors were found: the entries are checked again in order
  // The first and last record of the points checked (0: none), and whether
  // each segment's points came after the last one's.
  std::uint64_t firstPoint = 0;
  std::uint64_t lastPoint = 0;
  bool rising = true;
  std::uint64_t expectedNext = 0;  // where the segment after the chunk should start
  WarningRuns warnings;
};

// On a thread of its own, with a state of its own (`chunk`): segments
// `first` to `last`, with the entry before them for where they should start.
void checkChunk(CheckState& chunk, SegmentReader& reader, std::uint64_t first, std::uint64_t last,
                ChunkResult& result) {
  SegmentEntry entry;
  if (first > 1) {
    const ReadStatus status = reader.readEntry(first - 1, entry);
    if (status.kind == ReadStatus::Kind::kSystem) {
      result.refused = true;
      return;
    }
    checkEntry(chunk, entry);
    chunk.counts.errors = 0;  // that entry's errors belong to the chunk before
  }
  for (std::uint64_t k = first; k <= last; ++k) {
    ReadStatus status = reader.readEntry(k, entry);
    if (status.kind == ReadStatus::Kind::kSystem) {
      result.refused = true;
      return;
    }
    checkEntry(chunk, entry);
    if (!status.ok()) continue;
    status = checkPoints(chunk, entry, reader);
    if (status.kind == ReadStatus::Kind::kSystem) {
      result.refused = true;
      return;
    }
    const std::uint64_t points = pointCount(entry);
    if (!status.ok() || points == 0) continue;
    const auto from = static_cast<std::uint64_t>(entry.firstPointRecord);
    if (result.firstPoint == 0) {
      result.firstPoint = from;
    } else if (from <= result.lastPoint) {
      result.rising = false;
    }
    result.lastPoint = from + points - 1;
  }
  result.errors = chunk.counts.errors != 0;
  result.expectedNext = chunk.expectedNext;
  chunk.flushWarnings();
  result.warnings = std::move(chunk.warnings);
}

class ChunkedCheck {
 public:
  ChunkedCheck(CheckState& state, SegmentReader& reader, const CheckProgress& progress,
               const CheckSplit& split)
      : state_(state), reader_(reader), progress_(progress), split_(split) {}

  ReadStatus run() {
    reader_.rewind();
    const std::uint64_t total = reader_.segmentCount();
    const ReadStatus status = checkInChunks(total);
    if (!status.ok()) return status;
    if (progress_) progress_(total, total);
    checkHeaderLast(state_, total);
    return {};
  }

 private:
  // Segments `first` to `last`, one after the other: their entries, and
  // their points unless `entriesOnly` (the points of a chunk checked before).
  ReadStatus checkInOrder(std::uint64_t first, std::uint64_t last, bool entriesOnly = false) {
    SegmentEntry entry;
    for (std::uint64_t k = first; k <= last; ++k) {
      ReadStatus status = reader_.readEntry(k, entry);
      if (status.kind == ReadStatus::Kind::kSystem) return status;
      checkEntry(state_, entry);
      if (status.ok() && !entriesOnly) status = checkPoints(state_, entry, reader_);
      if (status.kind == ReadStatus::Kind::kSystem) return status;
      if (progress_ && k % kProgressEvery == 0) progress_(k, reader_.segmentCount());
    }
    return {};
  }

  // The segments in chunks, checked by several threads and put together
  // here in order (runInOrder). Warnings of chunks whose points follow each
  // other in rising order are taken over whole; from the first chunk whose
  // points do not (or where a read was refused), the segments are checked
  // one after the other, as are the entries of a chunk with errors, so that
  // every finding comes out as in a check on one thread.
  ReadStatus checkInChunks(std::uint64_t total) {
    const std::uint64_t per = split_.segmentsPerChunk;
    const std::uint64_t chunks = (total + per - 1) / per;
    unsigned threads = split_.threads != 0 ? split_.threads
                                           : std::min(std::thread::hardware_concurrency(),
                                                      CheckSplit::kMaxThreads);
    threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
    if (threads < 2 || !reader_.hasSiblings()) return checkInOrder(1, total);
    // Each worker's reader, made for each chunk it checks.
    std::vector<std::unique_ptr<SegmentReader>> readers(threads);

    const auto firstOf = [&](std::uint64_t j) { return j * per + 1; };
    const auto lastOf = [&](std::uint64_t j) { return std::min(total, (j + 1) * per); };
    ReadStatus status;
    std::uint64_t resumeAt = 0;  // the segment from which on they go one after the other
    std::uint64_t lastPoint = kHeaderRecords;
    const bool ran = runInOrder<ChunkResult>(
        chunks, static_cast<unsigned>(readers.size()),
        [&](unsigned worker, std::uint64_t j) {
          // The header's findings are the parent's; errors are only counted.
          ChunkResult result;
          // A reader of its own for every chunk: where its blocks start, and
          // so whether a refused read beyond the chunk's records is met,
          // depends on the chunk alone, not on which chunks this thread
          // checked before it.
          readers[worker] = reader_.sibling(kChunkBlockBytes);
          if (!readers[worker]) {
            result.refused = true;
            return result;
          }
          CheckCounts counts;
          CheckState chunk(*readers[worker], kNoSink, counts);
          chunk.facts = state_.facts;
          checkChunk(chunk, *readers[worker], firstOf(j), lastOf(j), result);
          return result;
        },
        [&](std::uint64_t j, ChunkResult result) {
          if (result.refused || !result.rising ||
              (result.firstPoint != 0 && result.firstPoint <= lastPoint)) {
            resumeAt = firstOf(j);
            return false;
          }
          if (result.firstPoint != 0) lastPoint = result.lastPoint;
          if (result.errors) {
            status = checkInOrder(firstOf(j), lastOf(j), true);
            if (!status.ok()) return false;
          } else {
            state_.expectedNext = result.expectedNext;
          }
          state_.flushWarnings();
          state_.warnings.append(result.warnings);
          if (progress_) progress_(lastOf(j), total);
          return true;
        });
    if (!ran) return checkInOrder(1, total);
    if (!status.ok() || resumeAt == 0) return status;
    return checkInOrder(resumeAt, total);
  }

  CheckState& state_;
  SegmentReader& reader_;
  const CheckProgress& progress_;
  const CheckSplit& split_;
};

}  // namespace

ReadStatus checkSegments(CheckState& state, SegmentReader& reader, const CheckProgress& progress,
                         const CheckSplit& split) {
  return ChunkedCheck(state, reader, progress, split).run();
}

}  // namespace talvik
