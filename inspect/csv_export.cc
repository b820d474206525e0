#include "inspect/csv_export.h"

#include <algorithm>
#include <cstring>

#include "database/format/shortest_number.h"

namespace talvik {

namespace {

// The most bytes one row takes: segment, point, latitude, longitude and
// code, with their commas and the line end.
constexpr std::size_t kRowBytes = 5 * kShortestMaxChars + 5;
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
      std::memcpy(at, lead_, leadLength_);
      at = putShortest(at + leadLength_, ++point_);
      *at++ = ',';
      at = texts_.put(at, point.latitude);
      *at++ = ',';
      at = texts_.put(at, point.longitude);
      std::memcpy(at, code_, codeLength_);
      at += codeLength_;
    }
    out_.commit(static_cast<std::size_t>(at - start));
    block = block.subspan(n);
  }
}

}  // namespace talvik
