// Fuzz target: the MBF decoders, the data base reader and the checker over
// any bytes.
//
// The input holds the two files as fuzz/two_files_input.h lays them out. The
// first 12 bytes are also decoded as one MBF single and one MBF double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/format/mbf.h"
#include "database/check/segment_check.h"
#include "database/segments/segment_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/two_files_input.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/whole_segment.h"

namespace talvik {
namespace {

using fuzz::require;

// Decoding is defined for every pattern; encoding a decoded value gives the
// bytes back wherever the encoder could have written them.
void checkDecoders(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return;
  MbfSingle single;
  std::memcpy(single.data(), data, 4);
  const float value = fromMbfSingle(single);
  require(std::isfinite(value));
  MbfSingle again;
  require(toMbfSingle(value, again).ok());
  if (single[3] >= 3) require(again == single);
  if (single[3] == 0) require(value == 0.0F && !std::signbit(value));

  MbfDouble doubled;
  std::memcpy(doubled.data(), data + 4, 8);
  const double wide = fromMbfDouble(doubled);
  require(std::isfinite(wide) && std::fabs(wide) <= std::ldexp(1.0, 127));
  MbfDouble back;
  if (doubled[7] == 0) require(wide == 0.0 && !std::signbit(wide));
  if (doubled[7] != 0 && (doubled[0] & 7) == 0) {
    require(toMbfDouble(wide, back).ok() && back == doubled);
  }
}

// The same stream a block of points at a time: blocks of at most
// kPointsPerBlock, and every point of an accepted entry unless the file ends
// before them (a coordinate file that only claims its length).
void checkBlocks(SegmentReader& reader, bool claimed) {
  reader.rewind();
  SegmentEntry entry;
  ReadStatus status;
  while (reader.nextEntry(entry, status)) {
    require(status.kind != ReadStatus::Kind::kSystem);
    if (!status.ok()) continue;
    std::span<const GeoPoint> block;
    std::uint64_t points = 0;
    while ((status = reader.readPoints(block)).ok() && !block.empty()) {
      require(block.size() <= SegmentReader::kPointsPerBlock);
      points += block.size();
    }
    require(status.ok() ? points == pointCount(entry)
                        : claimed && status.kind == ReadStatus::Kind::kCorrupt);
  }
}

void checkReader(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  test_support::MemoryReadableFiles files;
  fuzz::putTwoFiles(data, size, files);
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, "f", reader);
  if (!opened.ok()) {
    require(reader == nullptr && opened.kind == ReadStatus::Kind::kCorrupt);
    require(!findingOfOpenFailure(opened).line().empty());
    return;
  }
  const std::uint64_t segments = reader->segmentCount();
  require(segments < reader->files().indexRecords() || segments == 0);
  Segment segment;
  ReadStatus status;
  std::uint64_t streamed = 0;
  while (nextSegment(*reader, segment, status)) {
    ++streamed;
    require(segment.entry.segment == streamed);
    require(status.kind != ReadStatus::Kind::kSystem);
    if (status.ok()) {
      const double points = static_cast<double>(segment.entry.lastPointRecord) -
                            static_cast<double>(segment.entry.firstPointRecord) + 1;
      require(static_cast<double>(segment.points.size()) == points);
    } else {
      require(segment.points.empty() && !status.message().empty());
    }
  }
  require(streamed == segments);
  checkBlocks(*reader, false);

  // A coordinate file that claims 2^32 records beyond its bytes (a zip
  // whose directory lies): nothing is allocated for them, and the reads
  // that reach past the bytes fail.
  {
    test_support::MemoryReadableFiles claiming;
    fuzz::putTwoFiles(data, size, claiming);
    claiming.lengthen("F.LSF", std::uint64_t{16} << 32, false);
    std::unique_ptr<SegmentReader> longer;
    if (SegmentReader::openByName(claiming, "f", longer).ok()) checkBlocks(*longer, true);
  }

  CheckCounts counts;
  std::uint64_t errors = 0, warnings = 0;
  bool warned = false;
  std::vector<std::string> lines;
  const ReadStatus checked = checkDatabase(
      *reader,
      [&](const Finding& finding) {
        const bool error = finding.severity == Severity::kError;
        require(!(error && warned));  // errors before warnings
        warned = warned || !error;
        (error ? errors : warnings)++;
        lines.push_back(finding.line());
        require(!lines.back().empty());
      },
      counts);
  require(checked.ok());
  require(counts.errors == errors && counts.warnings == warnings);

  // Split into chunks of a few segments among three threads, the check
  // finds the same, line for line.
  std::vector<std::string> splitLines;
  CheckCounts splitCounts;
  const ReadStatus split = checkDatabase(
      *reader, [&](const Finding& finding) { splitLines.push_back(finding.line()); }, splitCounts,
      {}, CheckSplit{3, 1 + std::uint64_t{data[0]} % 3});
  require(split.ok() && splitLines == lines);
  require(splitCounts.errors == counts.errors && splitCounts.warnings == counts.warnings);
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvik::checkDecoders(data, size);
  talvik::checkReader(data, size);
  return 0;
}
