#include "inspect/csv_export.h"

#include <algorithm>
#include <cstring>

#include "database/format/shortest_number.h"

namespace talvik {

namespace {

// The most bytes one row's formatting touches: the lead and the code's text
// are copied whole (a copy of a fixed size is a few moves, one of the
// text's own length a call), the point and the coordinates with their
// commas.
constexpr std::size_t kRowBytes = CsvExport::kLeadBytes + 3 * (kShortestMaxChars + 1) +
                                  CsvExport::kCodeBytes;
// Rows formatted into one room of the output.
constexpr std::size_t kRowsPerRoom = 256;

}  // namespace

void CsvExport::begin(const DatabaseHeader&) {
  out_.write("segment,point,latitude,longitude,code\n");
}

void CsvExport::beginSegment(const SegmentEntry& entry) {
  char* at = putShortest(lead_, entry.segment);
  *at++ = ',';
  leadLength_ = static_cast<std::size_t>(at - lead_);
  at = code_;
  *at++ = ',';
  at = codeText_.put(at, entry.segmentCode);
  *at++ = '\n';
  codeLength_ = static_cast<std::size_t>(at - code_);
  point_ = 0;
}

void CsvExport::points(std::span<const GeoPoint> block) {
  while (!block.empty()) {
    const std::size_t n = std::min(block.size(), kRowsPerRoom);
    char* const start = out_.room(n * kRowBytes);
    char* at = start;
    for (const GeoPoint& point : block.first(n)) {
      std::memcpy(at, lead_, kLeadBytes);
      at = putShortest(at + leadLength_, ++point_);
      *at++ = ',';
      at = texts_.put(at, point.latitude);
      *at++ = ',';
      at = texts_.put(at, point.longitude);
      std::memcpy(at, code_, kCodeBytes);
      at += codeLength_;
    }
    out_.commit(static_cast<std::size_t>(at - start));
    block = block.subspan(n);
  }
}

}  // namespace talvik
