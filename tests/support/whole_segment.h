// A whole segment gathered from a reader, entry and every point, for tests,
// fuzz targets and benchmarks that know their segments to be small: the
// vector grows only with the points read.
#ifndef TALVIK_TESTS_SUPPORT_WHOLE_SEGMENT_H_
#define TALVIK_TESTS_SUPPORT_WHOLE_SEGMENT_H_

#include <cstdint>
#include <span>
#include <vector>

#include "database/segments/segment_reader.h"

namespace talvik {

struct Segment {
  SegmentEntry entry;
  std::vector<GeoPoint> points;  // records firstPointRecord to lastPointRecord, in order
};

// Segment k (from 1) directly, as SegmentReader::readEntry and readPoints
// (an empty point list when it cannot be read).
// REQUIRES: 1 <= k <= reader.segmentCount().
inline ReadStatus readSegment(SegmentReader& reader, std::uint64_t k, Segment& segment) {
  segment.points.clear();
  ReadStatus status = reader.readEntry(k, segment.entry);
  std::span<const GeoPoint> block;
  while (status.ok() && (status = reader.readPoints(block)).ok() && !block.empty()) {
    segment.points.insert(segment.points.end(), block.begin(), block.end());
  }
  if (!status.ok()) segment.points.clear();
  return status;
}

// The next segment in index order, as SegmentReader::nextEntry and
// readPoints. Returns false at the end (status ok); a segment that cannot be
// read gives true with its status and an empty point list, and the stream
// goes on.
inline bool nextSegment(SegmentReader& reader, Segment& segment, ReadStatus& status) {
  segment.points.clear();
  if (!reader.nextEntry(segment.entry, status)) return false;
  std::span<const GeoPoint> block;
  while (status.ok() && (status = reader.readPoints(block)).ok() && !block.empty()) {
    segment.points.insert(segment.points.end(), block.begin(), block.end());
  }
  if (!status.ok()) segment.points.clear();
  return true;
}

}  // namespace talvik

#endif  // TALVIK_TESTS_SUPPORT_WHOLE_SEGMENT_H_
