/*
 * Builds the report as one string from the header, the file sizes and a few segments, and writes
 * it in one go. writeInfoReport classifies the header once and passes the result to the functions
 * that make the lines; a header with bad counts takes a shorter path that reads no segment.
 * graticuleSpacings reads the first and last segments, then halves the range between them to find
 * where meridian pieces give way to parallel pieces. Any doubt there means no spacings, not an
 * error.
 */
#include "inspect/info_report.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "base/code_page_437.h"
#include "database/format/count_text.h"
#include "database/format/geo_box.h"
#include "database/check/header_check.h"
#include "database/format/header_class.h"
#include "database/format/records.h"
#include "database/format/shortest_number.h"
#include "inspect/angle_text.h"
#include "inspect/text_escape.h"

namespace talvik {

namespace {

std::string position(const GeoPoint& point) {
  return angleText(point.latitude, Axis::kLatitude) + " " +
         angleText(point.longitude, Axis::kLongitude) + " (" + shortestText(point.latitude) +
         ", " + shortestText(point.longitude) + ")";
}

// A spacing as degrees, minutes, seconds with its sign: 0°30'00", -0°05'00".
std::string spacingText(double degrees) {
  // The sign is written apart from the angle because a spacing of -0.5 has 0 whole degrees, which
  // cannot carry it.
  return (degrees < 0 ? "-" : "") + angleText(std::fabs(degrees), Axis::kNone);
}

// Both ends are inclusive, and a run of one is named in the singular: 6 to 6 gives "record 6".
std::string recordRun(const std::string& file, std::uint64_t first, std::uint64_t last) {
  if (first == last) return file + " record " + std::to_string(first);
  return file + " records " + std::to_string(first) + " to " + std::to_string(last);
}

enum class PieceKind { kMeridian, kParallel, kOther, kUnreadable };

// A segment as a graticule piece: its kind and its two ends.
struct Piece {
  // Stays kOther on the early returns of pieceOf, which graticuleSpacings takes as no graticule.
  PieceKind kind = PieceKind::kOther;
  GeoPoint first, last;
};

// Read a block at a time, and only until it is plain that the segment is
// no graticule piece.
Piece pieceOf(SegmentReader& reader, std::uint64_t k) {
  Piece piece;
  SegmentEntry entry;
  if (!reader.readEntry(k, entry).ok()) return {PieceKind::kUnreadable, {}, {}};
  const std::uint64_t count = pointCount(entry);
  if (count < 2) return piece;
  std::span<const GeoPoint> block;
  // Latitudes are compared exactly, and with the first point of the segment rather than of the
  // block, so a change between two blocks is noticed too.
  bool started = false, oneLatitude = true;
  ReadStatus status;
  while ((status = reader.readPoints(block)).ok() && !block.empty()) {
    if (!started) piece.first = block.front();
    started = true;
    piece.last = block.back();
    for (const GeoPoint& point : block) {
      oneLatitude = oneLatitude && point.latitude == piece.first.latitude;
    }
    // A meridian piece has exactly two points, so in a longer segment one differing latitude rules
    // out both kinds and the rest need not be read. With two points it may still be a meridian
    // piece.
    if (!oneLatitude && count > 2) return piece;
  }
  // The loop ends on an empty block or on a failed read; only the status tells them apart.
  if (!status.ok()) return {PieceKind::kUnreadable, {}, {}};
  const GeoPoint &first = piece.first, &last = piece.last;
  // Two points at longitude -106 and latitudes 40 and 40.5 make a meridian piece. Two equal points
  // make neither kind, and nor does a run along one latitude that ends at the longitude where it
  // began.
  if (count == 2 && first.longitude == last.longitude && first.latitude != last.latitude) {
    piece.kind = PieceKind::kMeridian;
  } else if (oneLatitude && first.longitude != last.longitude) {
    piece.kind = PieceKind::kParallel;
  }
  return piece;
}

}  // namespace

std::optional<GraticuleSpacings> graticuleSpacings(SegmentReader& reader) {
  const std::uint64_t count = reader.segmentCount();
  if (count < 2) return std::nullopt;
  // Both ends are checked first because the search below relies on them: it needs a meridian piece
  // at low and a parallel piece at high from the start.
  const Piece meridian = pieceOf(reader, 1);
  Piece parallel = pieceOf(reader, count);
  if (meridian.kind != PieceKind::kMeridian || parallel.kind != PieceKind::kParallel) {
    return std::nullopt;
  }
  std::uint64_t low = 1, high = count;  // low a meridian piece, high a parallel piece
  // With 12 segments of which the first 6 are meridian pieces, the middles are 6, 9 and 7: low
  // becomes 6, high becomes 9 and then 7, and the search stops with segment 7 as the first
  // parallel piece. Segments it passes over are not read, so the result rests on the order of the
  // pieces.
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    const PieceKind kind = pieceOf(reader, middle).kind;
    if (kind == PieceKind::kMeridian) {
      low = middle;
    } else if (kind == PieceKind::kParallel) {
      high = middle;
    } else {
      return std::nullopt;
    }
  }
  // The search kept only the kind of each middle, so the piece at high is read again for its ends.
  // When high never moved, the piece read at the start is still the right one.
  if (high != count) {
    parallel = pieceOf(reader, high);
    if (parallel.kind != PieceKind::kParallel) return std::nullopt;
  }
  // A piece spans one spacing, so the difference of its ends is the spacing, negative when the
  // piece runs south or west.
  return GraticuleSpacings{meridian.last.latitude - meridian.first.latitude,
                           parallel.last.longitude - parallel.first.longitude};
}

namespace {

// title, box and corners.
std::string headerLines(const DatabaseHeader& header) {
  const GeoBox box = boxOfCorners(header.corners);
  std::string text = "title:      " + fieldTextAsUtf8(header.title) + "\n";
  text += "box:        " + angleText(box.south, Axis::kLatitude) + " to " +
          angleText(box.north, Axis::kLatitude) + ", " + angleText(box.west, Axis::kLongitude) +
          " to " + angleText(box.east, Axis::kLongitude) + "\n";
  text += "            " + shortestText(box.south) + " to " + shortestText(box.north) + ", " +
          shortestText(box.west) + " to " + shortestText(box.east) + " (decimal degrees)\n";
  // Must stay in the order of header.corners, since the loop pairs names and corners by index.
  const char* const cornerNames[] = {"north-west", "south-west", "south-east", "north-east"};
  for (std::size_t i = 0; i < 4; ++i) {
    text += std::string(i == 0 ? "corners:    " : "            ") + cornerNames[i] + " " +
            position(header.corners[i]) + "\n";
  }
  return text;
}

std::string filesLine(const DatabaseFiles& files) {
  return "files:      " + files.indexName + " " + countText(files.indexBytes, "byte") + ", " +
         countText(files.indexRecords(), "record") + "; " + files.coordinateName + " " +
         countText(files.coordinateBytes, "byte") + ", " +
         countText(files.coordinateRecords(), "record") + "\n";
}

// segments and points, of counts that name records.
std::string countLines(const HeaderClass& state, const DatabaseFiles& files) {
  // Record numbers count the header records too: a last record of 83 after 5 header records means
  // 78 points, in records 6 to 83. The subtraction is unsigned, so last must not be below
  // kHeaderRecords.
  const std::uint64_t last = state.lastPoint.value;
  std::string text = "segments:   " + std::to_string(state.segments.value);
  if (state.indexShort) {
    text += " in the header, " + std::to_string(state.readableSegments()) + " in " +
            files.indexName;
  }
  text += "\n";
  text += last == kHeaderRecords
              ? std::string("points:     none\n")
              : "points:     " + std::to_string(last - kHeaderRecords) + " in " +
                    recordRun("coordinate", kFirstPointRecord, last) + "\n";
  return text;
}

// Whether the header's counts agree with the files, in the checker's words.
std::string stateLine(const HeaderClass& state, const DatabaseFiles& files) {
  // kBadCounts is handled by writeInfoReport and does not get here. A kind added without a case of
  // its own would be reported as complete.
  switch (state.kind) {
    case HeaderKind::kProvisional:
      return std::string("header:     ") + kProvisionalHeaderText + ": " +
             kProvisionalHeaderReason + "\n";
    case HeaderKind::kShortFiles: {
      // Either file or both may be short; two reasons are joined by a semicolon.
      std::string shortness;
      if (state.indexShort) shortness = files.indexName + ": " + indexShortText(state);
      if (state.coordinatesShort) {
        shortness += (shortness.empty() ? "" : "; ") + files.coordinateName + ": " +
                     coordinatesShortText(state);
      }
      return "header:     incomplete: " + shortness + ": see talvik-db check\n";
    }
    case HeaderKind::kEmpty:
      return std::string("header:     complete, with no segments: ") + kNoSegmentsReason + "\n";
    default:
      return "header:     complete\n";
  }
}

std::string staleLine(const HeaderClass& state, const DatabaseFiles& files) {
  // Collects the runs of records behind the counts, from either file or both; an empty string at
  // the end means there are none.
  std::string stale;
  if (!state.indexStale.empty()) {
    stale = recordRun(files.indexName, state.indexStale.first, state.indexStale.last);
  }
  if (!state.coordinateStale.empty()) {
    stale += (stale.empty() ? "" : ", ") +
             recordRun(files.coordinateName, state.coordinateStale.first,
                       state.coordinateStale.last);
  }
  return "stale tail: " + (stale.empty() ? "none" : stale + " (behind the header's counts)") + "\n";
}

// Empty for a data base that is no graticule.
std::string spacingsLine(SegmentReader& reader) {
  const auto spacings = graticuleSpacings(reader);
  if (!spacings) return {};
  return "spacings:   " + spacingText(spacings->latitude) + " in latitude, " +
         spacingText(spacings->longitude) + " in longitude (a graticule)\n";
}

}  // namespace

void writeInfoReport(SegmentReader& reader, OutputSink& out) {
  const DatabaseHeader& header = reader.header();
  const DatabaseFiles& files = reader.files();
  std::string text = headerLines(header) + filesLine(files);
  const HeaderClass state = classifyHeader(header, files);
  // Bad counts cannot serve as record numbers, so they are shown as the header stores them and
  // nothing is derived from them.
  if (state.kind == HeaderKind::kBadCounts) {
    text += "segments:   " + shortestText(header.segmentCount) + " in the header\n";
    text += "header:     damaged (point header count " + shortestText(header.pointHeaderCount) +
            ", last point record " + shortestText(header.lastPointRecord) +
            "): see talvik-db check\n";
  } else {
    // Only spacingsLine reads segments; the other lines come from the header and the file sizes.
    text += countLines(state, files) + stateLine(state, files) + staleLine(state, files) +
            spacingsLine(reader);
  }
  out.write(text);
}

}  // namespace talvik
