#include "grid/graticule.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "database/segments/segment_writing.h"
#include "grid/stepping_rule.h"

namespace talvik {
namespace {

// Every coordinate is computed afresh from its integer, never accumulated,
// so a point shared by several segments has bit-identical degrees in each.
double degrees(ArcSeconds seconds) { return static_cast<double>(seconds) / 3600.0; }

// Writes the grid's pieces one after the other: the points of the piece in the
// buffer, then its index entry, behind the segments before it.
class PieceWriter {
 public:
  PieceWriter(SegmentWriter& database, float segmentCode)
      : appender_(database), segmentCode_(segmentCode) {}

  // The points of the segment being built; a meridian piece uses two.
  std::array<GeoPoint, kMostPointsPerPiece>& points() { return points_; }

  // Stores points 1 to `pointCount` of the buffer and the segment's entry.
  FailureCode writeSegment(std::int16_t pointCount) {
    return appender_.write(std::span(points_.data(), static_cast<std::size_t>(pointCount)),
                           segmentCode_, 0.0F, 0.0F);
  }

  const SegmentCounts& counts() const { return appender_.counts(); }

 private:
  SegmentAppender appender_;
  const float segmentCode_;
  std::array<GeoPoint, kMostPointsPerPiece> points_{};
};

// Meridians from west to east, each from south to north in pieces of one
// latStep; a piece's top latitude comes from the 32-bit sum y + latStep.
FailureCode writeMeridianPass(const GridSpec& spec, PieceWriter& writer) {
  const ArcSeconds xLimit = spec.east;
  const ArcSeconds xStep = spec.lonStep;
  for (ArcSeconds x = spec.west; passRuns(x, xLimit, xStep); x = wrappingAdd(x, xStep)) {
    const double longitude = degrees(x);
    const ArcSeconds yLimit = wrappingSubtract(spec.north, spec.latStep);
    const ArcSeconds yStep = spec.latStep;
    for (ArcSeconds y = spec.south; passRuns(y, yLimit, yStep); y = wrappingAdd(y, yStep)) {
      writer.points()[0] = {degrees(y), longitude};
      writer.points()[1] = {degrees(wrappingAdd(y, yStep)), longitude};
      if (FailureCode f = writer.writeSegment(2); f.failed()) return f;
    }
  }
  return kNoFailure;
}

// Parallels from south to north, each from west to east in pieces of one
// lonStep; a piece's points lie pointStep apart from x to at most x + lonStep.
FailureCode writeParallelPass(const GridSpec& spec, PieceWriter& writer) {
  const ArcSeconds pointStep = pointStepFor(spec.lonStep);
  const ArcSeconds yLimit = spec.north;
  const ArcSeconds yStep = spec.latStep;
  for (ArcSeconds y = spec.south; passRuns(y, yLimit, yStep); y = wrappingAdd(y, yStep)) {
    const double latitude = degrees(y);
    const ArcSeconds xLimit = wrappingSubtract(spec.east, spec.lonStep);
    const ArcSeconds xStep = spec.lonStep;
    for (ArcSeconds x = spec.west; passRuns(x, xLimit, xStep); x = wrappingAdd(x, xStep)) {
      std::int16_t pointCount = 0;
      const ArcSeconds zLimit = wrappingAdd(x, spec.lonStep);
      for (ArcSeconds z = x; passRuns(z, zLimit, pointStep); z = wrappingAdd(z, pointStep)) {
        // Unreachable for accepted grids; a refused pointStep must not
        // write past the buffer.
        if (pointCount == kMostPointsPerPiece) std::abort();
        writer.points()[static_cast<std::size_t>(pointCount)] = {latitude, degrees(z)};
        ++pointCount;
      }
      if (FailureCode f = writer.writeSegment(pointCount); f.failed()) return f;
    }
  }
  return kNoFailure;
}

}  // namespace

CornerTable cornersOfBox(const GridSpec& spec) {
  return CornerTable{{{degrees(spec.north), degrees(spec.west)},
                      {degrees(spec.south), degrees(spec.west)},
                      {degrees(spec.south), degrees(spec.east)},
                      {degrees(spec.north), degrees(spec.east)}}};
}

FailureCode generateGraticule(SegmentWriter& database, std::string_view name,
                              const GridSpec& spec) {
  const CornerTable corners = cornersOfBox(spec);
  PieceWriter writer(database, spec.segmentCode);
  if (FailureCode f = database.openDatabase(name); f.failed()) return f;
  if (FailureCode f = writeProvisionalHeader(database, spec.title, corners); f.failed()) return f;
  if (FailureCode f = writeMeridianPass(spec, writer); f.failed()) return f;
  if (FailureCode f = writeParallelPass(spec, writer); f.failed()) return f;
  return commitSegments(database, writer.counts(), spec.title, corners);
}

}  // namespace talvik
