// The data base as an SVG picture a person can look at: the corners' box,
// every segment, degree labels along the western and southern edges and the
// title above. Plate carrée with the x scale corrected by the cosine of the
// middle latitude; the box is fitted into 800 × 800 inside a 100-pixel
// margin, so the picture is at most 1000 × 1000. Coordinates are rounded to
// 0.1 px; points that round onto the one before are left out, and the
// segments are subpaths of a few <path> elements (kSegmentsPerPath each).
// Segments outside the box are drawn where they fall.
//
// A dense grid stays a picture of lines: in a data base drawn as a grid (a
// graticule, graticuleSpacings), a vertical or horizontal segment (all its
// points of one longitude, or of one latitude: the meridian and parallel
// pieces) is drawn only on a line that is drawn already or at least kLineGap
// pixels from every vertical (horizontal) line drawn, so that a grid whose
// lines are closer than that shows every n-th of them, evenly, at any size.
// A note under the picture then says how many segments were left out. Other
// segments, and every segment of any other data base, are always drawn.
//
// Several data bases make one picture on one frame, the box spanning all
// their boxes: each is drawn in its own colour, in the order given, the
// later over the earlier, and a legend under the frame names each with its
// title (and the note of its segments left out, when there are any).
#ifndef TALVIK_INSPECT_SVG_PICTURE_H_
#define TALVIK_INSPECT_SVG_PICTURE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "database/format/geo_box.h"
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
  // The frame of a box.
  static PictureFrame ofBox(const GeoBox& box);
  double x(double longitude) const { return kMargin + (longitude - west) * xScale; }
  double y(double latitude) const { return kMargin + (north - latitude) * yScale; }
};

// One data base of a picture of several.
struct PictureLayer {
  std::string name;       // as the user named it
  DatabaseHeader header;  // its title and corners
  bool grid = false;      // drawn as a grid: too close lines left out
};

class SvgPicture : public ExportWriter {
 public:
  static constexpr std::uint64_t kSegmentsPerPath = 1000;
  static constexpr double kLineGap = 5;  // pixels

  // A picture of one data base, `grid` when it is drawn as a grid: begin()
  // with its header, its segments, end().
  explicit SvgPicture(OutputSink& out, bool grid = false) : out_(out) {
    layers_.push_back({{}, {}, grid});
  }
  // A picture of several: begin() to end() for each layer in turn, with the
  // layer's own header. REQUIRES: at least two layers.
  SvgPicture(OutputSink& out, std::vector<PictureLayer> layers);
  void begin(const DatabaseHeader& header) override;
  void beginSegment(const SegmentEntry& entry) override;
  void points(std::span<const GeoPoint> block) override;
  void endSegment() override;
  void end() override;

 private:
  // The SVG up to the first segment: of one data base, or of all layers.
  void writeStart(const DatabaseHeader* header);
  // Opens a subpath: a new <path> after every kSegmentsPerPath.
  void startSubpath();
  // "N of M segments not drawn: ..." of the layer drawn.
  std::string thinnedNote() const;

  OutputSink& out_;
  PictureFrame frame_;
  std::vector<PictureLayer> layers_;  // one, unnamed, for a picture of one data base
  std::size_t layer_ = 0;             // the layer being drawn
  std::vector<std::string> notes_;    // of each layer ended
  std::string text_;          // the subpath being formed, not yet written
  std::uint64_t inPath_ = 0;  // subpaths in the open <path>
  // Of the segment being drawn: the points kept so far, the first and the
  // last of them (in tenths of a pixel), the first point in degrees, whether
  // all its points share the first's longitude (or latitude), and whether
  // its subpath is already being written (a segment too long to be held
  // until its end is drawn in any case).
  std::uint64_t drawn_ = 0;
  std::int64_t firstX_ = 0, firstY_ = 0, lastX_ = 0, lastY_ = 0;
  GeoPoint first_;
  bool oneLongitude_ = true, oneLatitude_ = true, started_ = false;
  // The vertical and horizontal lines drawn (tenths of a pixel), and the
  // segments left out for being too close to one, of the layer drawn.
  std::set<std::int64_t> linesX_, linesY_;
  std::uint64_t thinned_ = 0;
  std::uint64_t segments_ = 0;  // ended so far
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_SVG_PICTURE_H_
