// The data base as an SVG picture a person can look at: the corners' box,
// every segment, degree labels along the western and southern edges and the
// title above. Plate carrée with the x scale corrected by the cosine of the
// middle latitude; the box is fitted into 800 × 800 inside a 100-pixel
// margin, so the picture is at most 1000 × 1000. Coordinates are rounded to
// 0.1 px; points that round onto the one before are left out, and the
// segments are subpaths of a few <path> elements (kSegmentsPerPath each).
// Segments outside the box are drawn where they fall.
#ifndef TALVIK_INSPECT_SVG_PICTURE_H_
#define TALVIK_INSPECT_SVG_PICTURE_H_

#include <cstdint>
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

  explicit SvgPicture(OutputSink& out) : out_(out) {}
  void begin(const DatabaseHeader& header) override;
  void beginSegment(const SegmentEntry& entry) override;
  void points(std::span<const GeoPoint> block) override;
  void endSegment() override;
  void end() override;

 private:
  OutputSink& out_;
  PictureFrame frame_;
  std::string text_;          // the subpath being formed, not yet written
  std::uint64_t inPath_ = 0;  // subpaths in the open <path>
  // Of the segment being drawn: the points kept so far and the last of them.
  std::uint64_t drawn_ = 0;
  std::int64_t lastX_ = 0, lastY_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_SVG_PICTURE_H_
