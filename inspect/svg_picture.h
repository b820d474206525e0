// The data base as an SVG picture a person can look at: the corners' box,
// every segment, degree labels along the western and southern edges and the
// title above. Plate carrée with the x scale corrected by the cosine of the
// middle latitude; the box is fitted into 800 × 800 inside a 100-pixel
// margin, so the picture is at most 1000 × 1000. Coordinates are rounded to
// 0.1 px; points that round onto the one before are left out, and the
// segments are subpaths of a few <path> elements (kSegmentsPerPath each).
// Segments outside the box are drawn where they fall.
//
// A dense data base stays a picture of lines: a straight vertical or
// horizontal segment (a graticule's meridian and parallel pieces) is drawn
// only on a line that is drawn already or at least kLineGap pixels from every
// vertical (horizontal) line drawn, so that a grid whose lines are closer
// than that shows every n-th of them, evenly, at any size. A note under the
// picture then says how many segments were left out. Other segments are
// always drawn.
#ifndef TALVIK_INSPECT_SVG_PICTURE_H_
#define TALVIK_INSPECT_SVG_PICTURE_H_

#include <cstdint>
#include <set>
#include <string>

#include "inspect/export_writer.h"

namespace talvik {

// Degrees to picture coordinates.
struct PictureFrame {
  double west = 0, north = 0;  // degrees at the box's top left corner
  double east = 0, south = 0;  // and at its bottom right corner
  double xScale = 1, yScale = 1;  // pixels per degree
  double boxWidth = 0, boxHeight = 0;  // pixels
  static constexpr double kMargin = 100;
  static constexpr double kFit = 800;

  // The frame of the box spanned by four corners.
  static PictureFrame ofCorners(const DatabaseHeader& header);
  double x(double longitude) const { return kMargin + (longitude - west) * xScale; }
  double y(double latitude) const { return kMargin + (north - latitude) * yScale; }
};

class SvgPicture : public ExportWriter {
 public:
  static constexpr std::uint64_t kSegmentsPerPath = 1000;
  static constexpr double kLineGap = 5;  // pixels

  explicit SvgPicture(OutputSink& out) : out_(out) {}
  void begin(const DatabaseHeader& header) override;
  void beginSegment(const SegmentEntry& entry) override;
  void points(std::span<const GeoPoint> block) override;
  void endSegment() override;
  void end() override;

 private:
  // Opens a subpath: a new <path> after every kSegmentsPerPath.
  void startSubpath();

  OutputSink& out_;
  PictureFrame frame_;
  std::string text_;          // the subpath being formed, not yet written
  std::uint64_t inPath_ = 0;  // subpaths in the open <path>
  // Of the segment being drawn: the points kept so far, the first and the
  // last of them (in tenths of a pixel), whether all share the first's x
  // (or y), and whether its subpath is already being written (a segment too
  // long to be held until its end is drawn in any case).
  std::uint64_t drawn_ = 0;
  std::int64_t firstX_ = 0, firstY_ = 0, lastX_ = 0, lastY_ = 0;
  bool oneX_ = true, oneY_ = true, started_ = false;
  // The vertical and horizontal lines drawn (tenths of a pixel), and the
  // segments left out for being too close to one.
  std::set<std::int64_t> linesX_, linesY_;
  std::uint64_t thinned_ = 0;
  std::uint64_t segments_ = 0;  // ended so far
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_SVG_PICTURE_H_
