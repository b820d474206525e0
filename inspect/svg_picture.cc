#include "inspect/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>
#include <vector>

#include "base/code_page_437.h"
#include "database/geo_box.h"
#include "database/shortest_number.h"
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
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(pixels, -kLimit, kLimit) * 10));
}
void appendTenths(std::string& text, std::int64_t value) {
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
  for (const double seconds : kStepsInSeconds) {
    const double step = seconds / 3600.0;
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    if (!(last - first <= 7)) continue;
    // Counted, not stepped: beyond 2^53 adding 1 to k changes nothing.
    for (int i = 0; i <= static_cast<int>(last - first); ++i) values.push_back((first + i) * step);
    break;
  }
  return values;
}

}  // namespace

PictureFrame PictureFrame::ofCorners(const DatabaseHeader& header) {
  const auto [west, south, east, north] = boxOfCorners(header.corners);
  PictureFrame frame;
  frame.west = west;
  frame.north = north;
  frame.east = east;
  frame.south = south;
  const double middle = std::clamp((north + south) / 2, -89.0, 89.0);
  const double cosine = std::cos(middle * std::numbers::pi / 180);
  const double width = (east - west) * cosine, height = north - south;
  const double longer = std::max(width, height);
  const double scale = longer > 0 && std::isfinite(longer) ? kFit / longer : 1;
  frame.yScale = scale;
  frame.xScale = scale * cosine;
  frame.boxWidth = std::min(width * scale, kFit);
  frame.boxHeight = std::min(height * scale, kFit);
  return frame;
}

void SvgPicture::begin(const DatabaseHeader& header) {
  frame_ = PictureFrame::ofCorners(header);
  const std::string width = px(frame_.boxWidth + 2 * PictureFrame::kMargin);
  const std::string height = px(frame_.boxHeight + 2 * PictureFrame::kMargin);
  const double left = PictureFrame::kMargin, top = PictureFrame::kMargin;
  const double right = left + frame_.boxWidth, bottom = top + frame_.boxHeight;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
                     "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n"
                     "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
                     "<text x=\"" + px((left + right) / 2) +
                     "\" y=\"50\" font-family=\"sans-serif\" font-size=\"20\" "
                     "text-anchor=\"middle\">" + xmlText(fieldTextAsUtf8(header.title)) + "</text>\n"
                     "<rect x=\"" + px(left) + "\" y=\"" + px(top) + "\" width=\"" +
                     px(frame_.boxWidth) + "\" height=\"" + px(frame_.boxHeight) +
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
  inPath_ = 0;
}

void SvgPicture::beginSegment(const SegmentEntry&) {
  text_.clear();
  drawn_ = 0;
  oneX_ = oneY_ = true;
  started_ = false;
}

void SvgPicture::startSubpath() {
  if (inPath_ == kSegmentsPerPath) {
    out_.write("\"/>\n");
    inPath_ = 0;
  }
  if (inPath_ == 0) out_.write(kPathStart);
  ++inPath_;
  started_ = true;
}

void SvgPicture::points(std::span<const GeoPoint> block) {
  for (const GeoPoint& point : block) {
    const std::int64_t x = tenths(frame_.x(point.longitude));
    const std::int64_t y = tenths(frame_.y(point.latitude));
    if (drawn_ > 0 && x == lastX_ && y == lastY_) continue;
    text_ += drawn_ == 0 ? 'M' : (drawn_ == 1 ? 'L' : ' ');
    appendTenths(text_, x);
    text_ += ' ';
    appendTenths(text_, y);
    if (drawn_ == 0) {
      firstX_ = x;
      firstY_ = y;
    }
    oneX_ = oneX_ && x == firstX_;
    oneY_ = oneY_ && y == firstY_;
    lastX_ = x;
    lastY_ = y;
    ++drawn_;
  }
  // Longer than a tenth of a pixel, and too long to hold: drawn.
  if (!started_ && drawn_ >= 2 && text_.size() > kHeldText) startSubpath();
  if (started_) {
    out_.write(text_);
    text_.clear();
  }
}

namespace {

// Whether a vertical (horizontal) segment at `at` is drawn: on a line drawn
// already, or far enough from every one (then it is a line drawn).
bool onALineKept(std::set<std::int64_t>& lines, std::int64_t at) {
  const auto next = lines.lower_bound(at);
  if (next != lines.end() && *next == at) return true;
  if (next != lines.end() && *next - at < kLineGapTenths) return false;
  if (next != lines.begin() && at - *std::prev(next) < kLineGapTenths) return false;
  lines.insert(next, at);
  return true;
}

}  // namespace

void SvgPicture::endSegment() {
  ++segments_;
  // Longer than a tenth of a pixel: drawn, unless it is too close to a line.
  if (started_ || drawn_ < 2) return;
  const bool drawn = oneX_   ? onALineKept(linesX_, firstX_)
                     : oneY_ ? onALineKept(linesY_, firstY_)
                             : true;
  if (!drawn) {
    ++thinned_;
    return;
  }
  startSubpath();
  out_.write(text_);
  text_.clear();
}

void SvgPicture::end() {
  if (inPath_ > 0) out_.write("\"/>\n");
  if (thinned_ > 0) {
    const double bottom = PictureFrame::kMargin + frame_.boxHeight;
    out_.write("<text x=\"" + px(PictureFrame::kMargin) + "\" y=\"" + px(bottom + 50) +
               "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">" +
               std::to_string(thinned_) + " of " + std::to_string(segments_) +
               " segments not drawn: lines closer than " + px(kLineGap) +
               " px to a line drawn are left out</text>\n");
  }
  out_.write("</svg>\n");
}

}  // namespace talvik
