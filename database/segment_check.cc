#include "database/segment_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/ordered_chunks.h"
#include "database/records.h"
#include "database/shortest_number.h"

namespace talvik {
namespace {

constexpr std::uint64_t kHeaderRecords = 5;
constexpr std::uint64_t kFirstPointRecord = kHeaderRecords + 1;
constexpr std::uint64_t kProgressEvery = 65536;  // segments
// Each thread of a split check reads through blocks of its own of this size.
constexpr std::size_t kChunkBlockBytes = 16 * 1024;

bool isWhole(float value) { return std::trunc(value) == value; }

// A whole record number from 0 up as an integer; beyond any file's records
// it is held at 2^62, which keeps the arithmetic below defined.
std::uint64_t recordOf(double value) {
  constexpr double kBeyondAnyFile = 4611686018427387904.0;  // 2^62
  return value >= kBeyondAnyFile ? static_cast<std::uint64_t>(kBeyondAnyFile)
                                 : static_cast<std::uint64_t>(value);
}

// "record 9 ... belongs" or "records 9 to 12 ... belong".
std::string unusedRecords(std::uint64_t first, std::uint64_t last, const char* where) {
  if (first == last) {
    return "record " + std::to_string(first) + " " + where + " belongs to no segment";
  }
  return "records " + std::to_string(first) + " to " + std::to_string(last) + " " + where +
         " belong to no segment";
}

struct Box {
  double south, north, west, east;
  bool holds(const GeoPoint& p) const {
    return p.latitude >= south && p.latitude <= north && p.longitude >= west &&
           p.longitude <= east;
  }
};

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

const FindingSink kNoSink = [](const Finding&) {};
const CheckProgress kNoProgress;

class Checker {
 public:
  Checker(SegmentReader& reader, const FindingSink& sink, CheckCounts& counts,
          const CheckProgress& progress, const CheckSplit& split)
      : reader_(reader),
        header_(reader.header()),
        files_(reader.files()),
        sink_(sink),
        counts_(counts),
        progress_(progress),
        split_(split) {}

  // A checker for one chunk, on another thread: the header's findings are
  // the parent's; errors are only counted.
  Checker(const Checker& parent, SegmentReader& reader, CheckCounts& counts)
      : Checker(reader, kNoSink, counts, kNoProgress, parent.split_) {
    countOk_ = parent.countOk_;
    lastOk_ = parent.lastOk_;
    headerLast_ = parent.headerLast_;
    box_ = parent.box_;
  }

  ReadStatus run() {
    checkFiles();
    checkCorners();
    ReadStatus status = checkSegments();
    if (!status.ok()) return status;
    flushWarnings();
    for (const Finding& stale : staleFindings_) {
      ++counts_.warnings;
      sink_(stale);
    }
    warnings_.flush([&](const Finding& finding) {
      ++counts_.warnings;
      sink_(finding);
    });
    return status;
  }

 private:
  void error(const std::string& file, std::uint64_t first, std::uint64_t last, std::string text) {
    ++counts_.errors;
    sink_({Severity::kError, file, first, last, std::move(text)});
  }
  void indexError(std::uint64_t record, std::string text) {
    error(files_.indexName, record, record, std::move(text));
  }

  // Lengths, the header's counts, and what lies behind them.
  void checkFiles() {
    const std::uint64_t indexRecords = files_.indexRecords();
    const std::uint64_t coordinateRecords = files_.coordinateRecords();
    if (files_.indexBytes % kIndexRecordLength != 0) {
      error(files_.indexName, 0, 0,
            std::to_string(files_.indexBytes) + " bytes are not a whole number of 20-byte records");
    }
    if (files_.coordinateBytes % kCoordinateRecordLength != 0) {
      error(files_.coordinateName, 0, 0,
            std::to_string(files_.coordinateBytes) +
                " bytes are not a whole number of 16-byte records");
    }
    const float count = header_.segmentCount;
    const float last = header_.lastPointRecord;
    const std::string countText = shortestText(count), lastText = shortestText(last);
    if (!isWhole(count)) {
      indexError(1, "segment count " + countText + " is not a whole number");
    } else if (count < 0) {
      indexError(1, "segment count " + countText + " is negative");
    } else {
      countOk_ = true;
    }
    if (header_.pointHeaderCount != 5.0F) {
      indexError(1, "point header count is " + shortestText(header_.pointHeaderCount) +
                        ", not 5");
    }
    if (!isWhole(last)) {
      indexError(1, "last point record " + lastText + " is not a whole number");
    } else if (last < static_cast<float>(kHeaderRecords)) {
      indexError(1, "last point record " + lastText + " is below 5, the records ahead of the points");
    } else {
      lastOk_ = true;
      headerLast_ = static_cast<double>(last);
    }
    if (countOk_ && static_cast<double>(count) + 1 > static_cast<double>(indexRecords)) {
      error(files_.indexName, 0, 0,
            std::to_string(indexRecords) + " records are too few for the header's " + countText +
                " segments");
    }
    if (lastOk_ && headerLast_ > static_cast<double>(coordinateRecords)) {
      error(files_.coordinateName, 0, 0,
            std::to_string(coordinateRecords) +
                " records are too few for the header's last point record " + lastText);
    }
    if (count == 0.0F && last == static_cast<float>(kHeaderRecords)) {
      if (indexRecords > 1 || coordinateRecords > kHeaderRecords) {
        indexError(1,
                   "provisional header (0 segments, last point record 5) in front of further "
                   "records: incomplete: the run that wrote it did not finish, or an empty data "
                   "base was written over an older one");
      }
      return;
    }
    if (countOk_ && static_cast<double>(count) + 1 < static_cast<double>(indexRecords)) {
      staleWarning(files_.indexName, static_cast<std::uint64_t>(count) + 2, indexRecords,
                   countText + " segments");
    }
    if (lastOk_ && headerLast_ < static_cast<double>(coordinateRecords)) {
      staleWarning(files_.coordinateName, recordOf(headerLast_) + 1,
                   coordinateRecords, "last point record " + lastText);
    }
  }

  // Stale records come first among the warnings.
  void staleWarning(const std::string& file, std::uint64_t first, std::uint64_t last,
                    const std::string& behind) {
    staleFindings_.push_back({Severity::kWarning, file, first, last,
                              "stale records behind the header's " + behind +
                                  ", left by an older, longer data base"});
  }

  void checkCorners() {
    const auto& [nw, sw, se, ne] = header_.corners;
    const std::string& file = files_.coordinateName;
    auto differ = [&](const char* a, const char* b, const char* what, double x, double y) {
      if (x == y) return false;
      error(file, 2, 5,
            std::string("the corners are no rectangle: the ") + a + " and " + b +
                " corners differ in " + what + " (" + shortestText(x) + " and " +
                shortestText(y) + ")");
      return true;
    };
    bool skew = differ("north-west", "north-east", "latitude", nw.latitude, ne.latitude);
    skew = differ("south-west", "south-east", "latitude", sw.latitude, se.latitude) || skew;
    skew = differ("north-west", "south-west", "longitude", nw.longitude, sw.longitude) || skew;
    skew = differ("south-east", "north-east", "longitude", se.longitude, ne.longitude) || skew;
    if (!skew && nw.latitude < sw.latitude) {
      error(file, 2, 5,
            "the corners are no rectangle: the northern corners (latitude " +
                shortestText(nw.latitude) + ") lie south of the southern ones (latitude " +
                shortestText(sw.latitude) + ")");
    }
    if (!skew && se.longitude < sw.longitude) {
      error(file, 2, 5,
            "the corners are no rectangle: the eastern corners (longitude " +
                shortestText(se.longitude) + ") lie west of the western ones (longitude " +
                shortestText(sw.longitude) + ")");
    }
    box_ = {sw.latitude, nw.latitude, sw.longitude, se.longitude};
    for (const GeoPoint& corner : header_.corners) {
      box_.south = std::min({box_.south, corner.latitude});
      box_.north = std::max({box_.north, corner.latitude});
      box_.west = std::min({box_.west, corner.longitude});
      box_.east = std::max({box_.east, corner.longitude});
    }
    for (std::uint64_t i = 0; i < 4; ++i) rangeWarnings(header_.corners[i], i + 2);
  }

  void rangeWarnings(const GeoPoint& point, std::uint64_t record) {
    if (!(std::fabs(point.latitude) <= 90.0)) warn(WarningKind::kLatitudeRange, record);
    if (!(std::fabs(point.longitude) <= 180.0)) warn(WarningKind::kLongitudeRange, record);
  }

  // A warning about a coordinate record. Records that follow each other are
  // held back as one run and handed to warnings_ whole (flushWarnings).
  void warn(WarningKind kind, std::uint64_t record) {
    Pending& pending = pending_[static_cast<std::size_t>(kind)];
    if (pending.first != 0 && pending.last + 1 == record) {
      pending.last = record;
      return;
    }
    if (pending.first != 0) {
      warnings_.addRun(kind, files_.coordinateName, pending.first, pending.last);
    }
    pending = {record, record};
  }

  // REQUIRES: before warnings_ is read.
  void flushWarnings() {
    for (std::size_t kind = 0; kind < kWarningKinds; ++kind) {
      Pending& pending = pending_[kind];
      if (pending.first == 0) continue;
      warnings_.addRun(static_cast<WarningKind>(kind), files_.coordinateName, pending.first,
                       pending.last);
      pending = {};
    }
  }

  ReadStatus checkSegments() {
    reader_.rewind();
    const std::uint64_t total = reader_.segmentCount();
    const ReadStatus status = checkInChunks(total);
    if (!status.ok()) return status;
    if (progress_) progress_(total, total);
    // The header's last point record must be the last segment's.
    if (lastOk_ && countOk_ && static_cast<double>(total) == header_.segmentCount &&
        expectedNext_ != 0 && static_cast<double>(expectedNext_ - 1) < headerLast_) {
      indexError(1, unusedRecords(expectedNext_, recordOf(headerLast_), "behind the last segment"));
    }
    return {};
  }

  // Segments `first` to `last`, one after the other: their entries, and
  // their points unless `entriesOnly` (the points of a chunk checked before).
  ReadStatus checkInOrder(std::uint64_t first, std::uint64_t last, bool entriesOnly = false) {
    Segment segment;
    for (std::uint64_t k = first; k <= last; ++k) {
      const ReadStatus status = reader_.readSegment(k, segment);
      if (status.kind == ReadStatus::Kind::kSystem) return status;
      checkEntry(segment.entry);
      if (status.ok() && !entriesOnly) checkPoints(segment);
      if (progress_ && k % kProgressEvery == 0) progress_(k, reader_.segmentCount());
    }
    return {};
  }

  // On a thread of its own: segments `first` to `last`, with the entry
  // before them for where they should start.
  void checkChunk(std::uint64_t first, std::uint64_t last, ChunkResult& result) {
    Segment segment;
    if (first > 1) {
      const ReadStatus status = reader_.readSegment(first - 1, segment);
      if (status.kind == ReadStatus::Kind::kSystem) {
        result.refused = true;
        return;
      }
      checkEntry(segment.entry);
      counts_.errors = 0;  // that entry's errors belong to the chunk before
    }
    for (std::uint64_t k = first; k <= last; ++k) {
      const ReadStatus status = reader_.readSegment(k, segment);
      if (status.kind == ReadStatus::Kind::kSystem) {
        result.refused = true;
        return;
      }
      checkEntry(segment.entry);
      if (!status.ok()) continue;
      checkPoints(segment);
      if (segment.points.empty()) continue;
      const auto from = static_cast<std::uint64_t>(segment.entry.firstPointRecord);
      if (result.firstPoint == 0) {
        result.firstPoint = from;
      } else if (from <= result.lastPoint) {
        result.rising = false;
      }
      result.lastPoint = from + segment.points.size() - 1;
    }
    result.errors = counts_.errors != 0;
    result.expectedNext = expectedNext_;
    flushWarnings();
    result.warnings = std::move(warnings_);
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
    std::vector<std::unique_ptr<SegmentReader>> readers;
    for (unsigned t = 0; threads > 1 && t < threads; ++t) {
      readers.push_back(reader_.sibling(kChunkBlockBytes));
      if (!readers.back()) return checkInOrder(1, total);
    }
    if (readers.empty()) return checkInOrder(1, total);

    const auto firstOf = [&](std::uint64_t j) { return j * per + 1; };
    const auto lastOf = [&](std::uint64_t j) { return std::min(total, (j + 1) * per); };
    ReadStatus status;
    std::uint64_t resumeAt = 0;  // the segment from which on they go one after the other
    std::uint64_t lastPoint = kHeaderRecords;
    const bool ran = runInOrder<ChunkResult>(
        chunks, static_cast<unsigned>(readers.size()),
        [&](unsigned worker, std::uint64_t j) {
          ChunkResult result;
          CheckCounts counts;
          Checker(*this, *readers[worker], counts).checkChunk(firstOf(j), lastOf(j), result);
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
            expectedNext_ = result.expectedNext;
          }
          flushWarnings();
          warnings_.append(result.warnings);
          if (progress_) progress_(lastOf(j), total);
          return true;
        });
    if (!ran) return checkInOrder(1, total);
    if (!status.ok() || resumeAt == 0) return status;
    return checkInOrder(resumeAt, total);
  }

  void checkEntry(const SegmentEntry& entry) {
    const std::uint64_t record = entry.segment + 1;
    const std::uint64_t expected = entry.segment == 1 ? kFirstPointRecord : expectedNext_;
    expectedNext_ = 0;  // unknown until this entry proves sound
    bool sound = true;
    const std::pair<const char*, float> ends[] = {{"first", entry.firstPointRecord},
                                                  {"last", entry.lastPointRecord}};
    for (const auto& [which, value] : ends) {
      // The texts only when there is something wrong: this runs for every segment.
      const auto name = [&, which = which, value = value] {
        return std::string(which) + " point record " + shortestText(value);
      };
      if (!isWhole(value)) {
        indexError(record, name() + " is not a whole number");
        sound = false;
      } else if (value < 1) {
        indexError(record, name() + " is below 1");
        sound = false;
      }
    }
    if (!sound) return;
    const std::uint64_t first = recordOf(entry.firstPointRecord);
    const std::uint64_t last = recordOf(entry.lastPointRecord);
    const auto points = [&] {
      return "point records " + shortestText(entry.firstPointRecord) + " to " +
             shortestText(entry.lastPointRecord);
    };
    if (last + 1 == first) {
      indexError(record, points() + ": the range is empty");
    } else if (last + 1 < first) {
      indexError(record, points() + " are reversed");
      return;
    }
    const std::uint64_t coordinateRecords = files_.coordinateRecords();
    if (first < kFirstPointRecord || (lastOk_ && static_cast<double>(last) > headerLast_)) {
      indexError(record, points() + " lie outside 6 to " +
                             (lastOk_ ? shortestText(header_.lastPointRecord)
                                      : std::to_string(coordinateRecords)));
    }
    if (last > coordinateRecords) {
      indexError(record, points() + " run past the end of " + files_.coordinateName + " (" +
                             std::to_string(coordinateRecords) + " records)");
    }
    if (expected != 0 && first > expected) {
      indexError(record, unusedRecords(expected, first - 1, "before this segment's points"));
    } else if (expected != 0 && first < expected && entry.segment > 1) {
      indexError(record, points() + " overlap segment " + std::to_string(entry.segment - 1) +
                             ", which ends at record " + std::to_string(expected - 1));
    }
    expectedNext_ = last + 1;
  }

  void checkPoints(const Segment& segment) {
    const auto first = static_cast<std::uint64_t>(segment.entry.firstPointRecord);
    if (segment.points.size() == 1) {
      warnings_.add(WarningKind::kSinglePoint, files_.indexName, segment.entry.segment + 1);
    }
    for (std::size_t p = 0; p < segment.points.size(); ++p) {
      const GeoPoint& point = segment.points[p];
      rangeWarnings(point, first + p);
      if (!box_.holds(point)) warn(WarningKind::kOutsideBox, first + p);
    }
  }

  SegmentReader& reader_;
  const DatabaseHeader& header_;
  const DatabaseFiles& files_;
  const FindingSink& sink_;
  CheckCounts& counts_;
  const CheckProgress& progress_;
  const CheckSplit& split_;
  bool countOk_ = false;
  bool lastOk_ = false;
  double headerLast_ = 0;
  Box box_{};
  // Where the next segment should start; 0 when unknown (after an entry
  // whose record numbers are unsound).
  std::uint64_t expectedNext_ = kFirstPointRecord;
  std::vector<Finding> staleFindings_;
  WarningRuns warnings_;
  struct Pending {
    std::uint64_t first = 0;  // 0: none
    std::uint64_t last = 0;
  };
  std::array<Pending, kWarningKinds> pending_{};
};

}  // namespace

ReadStatus checkDatabase(SegmentReader& reader, const FindingSink& sink, CheckCounts& counts,
                         const CheckProgress& progress, const CheckSplit& split) {
  counts = {};
  return Checker(reader, sink, counts, progress, split).run();
}

Finding findingOfOpenFailure(const ReadStatus& status) {
  return {Severity::kError, status.file, status.record, status.record, status.detail};
}

}  // namespace talvik
