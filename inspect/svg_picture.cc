/*
 * Turns segments arriving one at a time into SVG text and writes it to the sink as it goes.
 * Degrees pass through the frame to pixels and then to whole tenths, so that equality and spacing
 * are compared on exact integers. The text of a segment is held in `text_` until its end, because
 * only then is it known whether it lies on one meridian or parallel and may be left out. The calls
 * must run begin, then beginSegment, points and endSegment per segment, then end, once per layer.
 * The frame and the layer index outlive a layer; the drawn lines and the counts start again with
 * it.
 */
#include "inspect/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>
#include <vector>

#include "base/code_page_437.h"
#include "database/format/geo_box.h"
#include "database/format/shortest_number.h"
#include "inspect/angle_text.h"
#include "inspect/text_escape.h"

namespace talvik {

namespace {

constexpr double kLimit = 1e7;  // pixels; points of a corrupt file farther out are held there
constexpr const char* kPathStart = "<path fill=\"none\" stroke=\"#000\" stroke-width=\"1\" d=\"";
// Text of a segment held until its end decides whether it is drawn; a
// longer one is drawn whatever its direction.
constexpr std::size_t kHeldText = 1 << 16;
constexpr std::int64_t kLineGapTenths = static_cast<std::int64_t>(SvgPicture::kLineGap * 10);

// Tenths of a pixel as text: "123.4", "123", "-0.5".
std::int64_t tenths(double pixels) {
  // Clamped before the cast, since converting a double beyond the integer's range is undefined.
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(pixels, -kLimit, kLimit) * 10));
}
void appendTenths(std::string& text, std::int64_t value) {
  // The sign is written apart from the digits: -5 / 10 is 0 in integers, so -0.5 would otherwise
  // lose its minus. 1234 gives "123.4", and 1230 gives "123" without a fraction.
  if (value < 0) text += '-';
  const std::int64_t magnitude = value < 0 ? -value : value;
  appendShortest(text, magnitude / 10);
  if (magnitude % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + magnitude % 10);
  }
}
std::string px(double pixels) {
  std::string text;
  appendTenths(text, tenths(pixels));
  return text;
}

// Label values: multiples of the smallest step giving at most 8 labels.
std::vector<double> labelDegrees(double low, double high) {
  static constexpr double kStepsInSeconds[] = {1,    2,    5,     10,    15,    30,    60,
                                               120,  300,  600,   900,   1800,  3600,  7200,
                                               18000, 36000, 54000, 108000, 162000, 324000};
  std::vector<double> values;
  // Steps run from finest to coarsest, so the first that fits wins. For 40° to 41°, 300 s would
  // give multiples 480 to 492, too many; 600 s gives 240 to 246, hence 7 labels.
  for (const double seconds : kStepsInSeconds) {
    const double step = seconds / 3600.0;
    // The 1e-9 keeps a label lying exactly on the box's edge when the division lands a hair to the
    // wrong side of a whole number.
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    // Written as a negation so that a NaN difference, as from infinite corners, is skipped too. It
    // also bounds the cast to int below. If no step fits, there are no labels; a box lying between
    // two whole seconds gets none either.
    if (!(last - first <= 7)) continue;
    // Counted, not stepped: beyond 2^53 adding 1 to k changes nothing.
    for (int i = 0; i <= static_cast<int>(last - first); ++i) values.push_back((first + i) * step);
    break;
  }
  return values;
}

// The y of the legend's row `row` (from 1) under a frame ending at `bottom`.
double legendRowY(double bottom, std::size_t row) {
  // Row 1 stands 45 px under the frame, clear of the longitude labels at 20. With two rows the
  // kMargin below the frame suffices; from the third (85 + 25 = 110 px) writeStart makes the
  // picture taller.
  return bottom + 45 + 20 * static_cast<double>(row - 1);
}

// Each data base's colour in a picture of several, in turn.
const char* layerColour(std::size_t layer) {
  static constexpr const char* kColours[] = {"#1f5fbf", "#d03020", "#208040", "#c07000",
                                             "#8040a0", "#008080", "#a05030", "#606060"};
  // The ninth layer takes the first colour again.
  return kColours[layer % std::size(kColours)];
}

// A name as the user gave it, as XML characters: a byte that is no UTF-8,
// or a control character, becomes '?'.
std::string asXmlCharacters(std::string_view name) {
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    // The lead byte gives the length; 0 marks a byte that cannot start a character, such as a
    // stray continuation byte or 0xFF.
    const auto byte = static_cast<unsigned char>(name[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte < 0xE0 ? 2
                               : byte >= 0xE0 && byte < 0xF0                ? 3
                               : byte >= 0xF0 && byte < 0xF5                ? 4
                                                                             : 0;
    bool whole = length > 0 && i + length <= name.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    }
    if (!whole || byte < 0x20 || byte == 0x7F) {
      text += '?';
      ++i;
      continue;
    }
    text.append(name.substr(i, length));
    i += length;
  }
  return text;
}

// Without trailing blanks.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

PictureFrame PictureFrame::ofCorners(const DatabaseHeader& header) {
  return ofBox(boxOfCorners(header.corners));
}

PictureFrame PictureFrame::ofBox(const GeoBox& box) {
  // Bound by position: the names must follow the order of GeoBox's members, or edges are swapped
  // without an error.
  const auto [west, south, east, north] = box;
  PictureFrame frame;
  frame.west = west;
  frame.north = north;
  frame.east = east;
  frame.south = south;
  // Held off the poles so that the cosine stays above zero; otherwise a box there would shrink to
  // no width.
  const double middle = std::clamp((north + south) / 2, -89.0, 89.0);
  const double cosine = std::cos(middle * std::numbers::pi / 180);
  const double width = (east - west) * cosine, height = north - south;
  const double longer = std::max(width, height);
  // A box without extent would divide by zero, and an infinite one would give scale 0; both take
  // scale 1, and the caps below hold the box to kFit. For 40° to 41° both ways, the cosine is
  // 0.7604, the scale 800 and the width 608.3 px.
  const double scale = longer > 0 && std::isfinite(longer) ? kFit / longer : 1;
  frame.yScale = scale;
  frame.xScale = scale * cosine;
  frame.boxWidth = std::min(width * scale, kFit);
  frame.boxHeight = std::min(height * scale, kFit);
  return frame;
}

SvgPicture::SvgPicture(OutputSink& out, std::vector<PictureLayer> layers)
    : out_(out), layers_(std::move(layers)) {}

// A null header asks for the picture of several: the frame then spans all layers, and the heading
// is left to the legend.
void SvgPicture::writeStart(const DatabaseHeader* header) {
  const bool several = header == nullptr;
  if (several) {
    GeoBox box = boxOfCorners(layers_.front().header.corners);
    for (const PictureLayer& layer : layers_) {
      const GeoBox more = boxOfCorners(layer.header.corners);
      box = {std::min(box.west, more.west), std::min(box.south, more.south),
             std::max(box.east, more.east), std::max(box.north, more.north)};
    }
    frame_ = PictureFrame::ofBox(box);
  } else {
    frame_ = PictureFrame::ofCorners(*header);
  }
  const double left = PictureFrame::kMargin, top = PictureFrame::kMargin;
  const double right = left + frame_.boxWidth, bottom = top + frame_.boxHeight;
  const std::string width = px(frame_.boxWidth + 2 * PictureFrame::kMargin);
  // The legend's rows under the frame may need more than the margin.
  const std::string height =
      px(several ? std::max(bottom + PictureFrame::kMargin, legendRowY(bottom, layers_.size()) + 25)
                 : frame_.boxHeight + 2 * PictureFrame::kMargin);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
                     "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n"
                     "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  // Also guards the header, which is null for several layers.
  if (!several) {
    text += "<text x=\"" + px((left + right) / 2) +
            "\" y=\"50\" font-family=\"sans-serif\" font-size=\"20\" "
            "text-anchor=\"middle\">" + xmlText(fieldTextAsUtf8(header->title)) + "</text>\n";
  }
  text += "<rect x=\"" + px(left) + "\" y=\"" + px(top) + "\" width=\"" + px(frame_.boxWidth) +
          "\" height=\"" + px(frame_.boxHeight) +
          "\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\"/>\n"
          "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  for (const double latitude : labelDegrees(frame_.south, frame_.north)) {
    text += "<text x=\"" + px(left - 8) + "\" y=\"" + px(frame_.y(latitude) + 4) +
            "\" text-anchor=\"end\">" + angleText(latitude, Axis::kLatitude, AngleStyle::kCompact) +
            "</text>\n";
  }
  for (const double longitude : labelDegrees(frame_.west, frame_.east)) {
    text += "<text x=\"" + px(frame_.x(longitude)) + "\" y=\"" + px(bottom + 20) +
            "\" text-anchor=\"middle\">" +
            angleText(longitude, Axis::kLongitude, AngleStyle::kCompact) + "</text>\n";
  }
  text += "</g>\n";
  out_.write(text);
}

void SvgPicture::begin(const DatabaseHeader& header) {
  const bool several = layers_.size() > 1;
  if (!several) {
    writeStart(&header);
  } else if (layer_ == 0) {
    writeStart(nullptr);
  }
  // end() has closed the last layer's path, so the next one opens its own, in its own colour. The
  // lines are forgotten too, so one data base's grid never thins another's.
  inPath_ = 0;
  linesX_.clear();
  linesY_.clear();
  thinned_ = segments_ = 0;
}

void SvgPicture::beginSegment(const SegmentEntry&) {
  // May still hold a segment that endSegment left out; without this its text would run into the
  // next one.
  text_.clear();
  drawn_ = 0;
  oneLongitude_ = oneLatitude_ = true;
  started_ = false;
}

void SvgPicture::startSubpath() {
  // A path is left with its d attribute open, to be closed here when full or by end(). Call this
  // only for a segment sure to be drawn, and before its text is written.
  if (inPath_ == kSegmentsPerPath) {
    out_.write("\"/>\n");
    inPath_ = 0;
  }
  if (inPath_ == 0) {
    if (layers_.size() > 1) {
      out_.write(std::string("<path fill=\"none\" stroke=\"") + layerColour(layer_) +
                 "\" stroke-width=\"1\" d=\"");
    } else {
      out_.write(kPathStart);
    }
  }
  ++inPath_;
  started_ = true;
}

void SvgPicture::points(std::span<const GeoPoint> block) {
  for (const GeoPoint& point : block) {
    if (drawn_ == 0) first_ = point;
    // Compared in degrees and before repeated pixels are dropped, so a tiny ring that rounds onto
    // one pixel column is not taken for a grid's line.
    oneLongitude_ = oneLongitude_ && point.longitude == first_.longitude;
    oneLatitude_ = oneLatitude_ && point.latitude == first_.latitude;
    const std::int64_t x = tenths(frame_.x(point.longitude));
    const std::int64_t y = tenths(frame_.y(point.latitude));
    if (drawn_ > 0 && x == lastX_ && y == lastY_) continue;
    // Coordinate pairs after an L continue the line without a further letter: "M100 900L130.4 900
    // 160.8 900".
    text_ += drawn_ == 0 ? 'M' : (drawn_ == 1 ? 'L' : ' ');
    appendTenths(text_, x);
    text_ += ' ';
    appendTenths(text_, y);
    if (drawn_ == 0) {
      firstX_ = x;
      firstY_ = y;
    }
    lastX_ = x;
    lastY_ = y;
    ++drawn_;
  }
  // Longer than a tenth of a pixel, and too long to hold: drawn.
  if (!started_ && drawn_ >= 2 && text_.size() > kHeldText) startSubpath();
  // Once started, a segment goes out block by block and `text_` stays short; `drawn_` carries on,
  // so the next block continues the same subpath.
  if (started_) {
    out_.write(text_);
    text_.clear();
  }
}

namespace {

// Whether a vertical (horizontal) segment at `at` is drawn: on a line drawn
// already, or far enough from every one (then it is a line drawn).
bool onALineKept(std::set<std::int64_t>& lines, std::int64_t at) {
  // Lines in the set are at least the gap apart, so only the neighbours on either side need a
  // look. After 1000, 1049 is refused and 1050 kept. An exact match is kept so that the further
  // pieces of a drawn meridian appear as well. Which lines survive depends on the order of
  // arrival.
  const auto next = lines.lower_bound(at);
  if (next != lines.end() && *next == at) return true;
  if (next != lines.end() && *next - at < kLineGapTenths) return false;
  if (next != lines.begin() && at - *std::prev(next) < kLineGapTenths) return false;
  lines.insert(next, at);
  return true;
}

}  // namespace

void SvgPicture::endSegment() {
  // Counted before the returns below, so the note's total includes segments that shrink to a
  // single point, though these do not count as thinned.
  ++segments_;
  // Longer than a tenth of a pixel: drawn, unless it is a grid's line too
  // close to another.
  if (started_ || drawn_ < 2) return;
  const bool grid = layers_[layer_].grid;
  const bool drawn = !grid                ? true
                     : oneLongitude_     ? onALineKept(linesX_, firstX_)
                     : oneLatitude_      ? onALineKept(linesY_, firstY_)
                                         : true;
  if (!drawn) {
    ++thinned_;
    return;
  }
  startSubpath();
  out_.write(text_);
  text_.clear();
}

std::string SvgPicture::thinnedNote() const {
  return std::to_string(thinned_) + " of " + std::to_string(segments_) +
         " segments not drawn: lines closer than " + px(kLineGap) +
         " px to a line drawn are left out";
}

void SvgPicture::end() {
  if (inPath_ > 0) out_.write("\"/>\n");
  const double bottom = PictureFrame::kMargin + frame_.boxHeight;
  if (layers_.size() == 1) {
    if (thinned_ > 0) {
      out_.write("<text x=\"" + px(PictureFrame::kMargin) + "\" y=\"" + px(bottom + 50) +
                 "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">" + thinnedNote() +
                 "</text>\n");
    }
    out_.write("</svg>\n");
    return;
  }
  // Pushed even when empty, so that the notes' indexes match those of the layers.
  notes_.push_back(thinned_ > 0 ? thinnedNote() : std::string());
  // Until the last layer ends, the document stays open; the legend and the closing tag need end()
  // called once for every layer.
  if (++layer_ < layers_.size()) return;
  // The legend: a stroke of each colour, the name, the title and the note.
  std::string text = "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const std::string y = px(legendRowY(bottom, i + 1));
    const std::string line = px(legendRowY(bottom, i + 1) - 4);
    // Bytes are replaced first and markup escaped after: "grid<1>" followed by 0xFF ends as
    // "grid&lt;1&gt;?".
    std::string words = xmlText(asXmlCharacters(layers_[i].name)) + ": " +
                        xmlText(trimmed(fieldTextAsUtf8(layers_[i].header.title)));
    if (!notes_[i].empty()) words += "; " + notes_[i];
    text += "<line x1=\"" + px(PictureFrame::kMargin) + "\" y1=\"" + line + "\" x2=\"" +
            px(PictureFrame::kMargin + 24) + "\" y2=\"" + line + "\" stroke=\"" + layerColour(i) +
            "\" stroke-width=\"2\"/>\n<text x=\"" + px(PictureFrame::kMargin + 32) + "\" y=\"" +
            y + "\">" + words + "</text>\n";
  }
  text += "</g>\n</svg>\n";
  out_.write(text);
}

}  // namespace talvik
