#include "inspect/svg_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/example_reader.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using ::testing::HasSubstr;
using test_support::ExampleFiles;
using test_support::StringSink;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(SvgPictureTest, TheExampleFittedWithItsXScaleCorrectedByTheMiddleLatitude) {
  ExampleFiles example;
  auto reader = example.open();
  StringSink out;
  SvgPicture picture(out);
  streamSegments(*reader, picture, out, {});
  const std::string& svg = out.text;
  // 1° of latitude is 800 px; 1° of longitude 800 cos 40.5° = 608.3 px.
  EXPECT_THAT(svg, HasSubstr("width=\"808.3\" height=\"1000\" viewBox=\"0 0 808.3 1000\""));
  EXPECT_THAT(svg, HasSubstr("<rect x=\"100\" y=\"100\" width=\"608.3\" height=\"800\""));
  EXPECT_THAT(svg, HasSubstr(">GRID1</text>"));
  for (const char* label : {">40°N<", ">40°30'N<", ">41°N<", ">106°W<", ">105°30'W<", ">105°W<"}) {
    EXPECT_THAT(svg, HasSubstr(label));
  }
  EXPECT_EQ(occurrences(svg, "<path"), 1U);
  EXPECT_EQ(occurrences(svg, "M"), 12U);
  EXPECT_THAT(svg, HasSubstr("d=\"M100 900L100 500M100 500L100 100M404.2 900L404.2 500"));
  EXPECT_THAT(svg, HasSubstr("M100 900L130.4 900 160.8 900 "));
  EXPECT_EQ(svg.substr(svg.size() - 11), "\"/>\n</svg>\n");
}

// The x (or y) of each subpath's first point, in drawing order.
std::vector<double> starts(const std::string& svg, bool x) {
  std::vector<double> values;
  for (auto at = svg.find('M'); at != std::string::npos; at = svg.find('M', at + 1)) {
    double first = 0, second = 0;
    if (std::sscanf(svg.c_str() + at, "M%lf %lf", &first, &second) == 2) {
      values.push_back(x ? first : second);
    }
  }
  return values;
}

// A grid 0.4 px apart on a box of 800 x 800 px: meridian pieces (vertical)
// and parallel pieces (horizontal) two to a line, and one diagonal.
TEST(SvgPictureTest, ADenseGridShowsEveryNthLineEvenlyAndSaysSo) {
  DatabaseHeader header;
  header.corners = {GeoPoint{1, 0}, GeoPoint{0, 0}, GeoPoint{0, 1}, GeoPoint{1, 1}};
  StringSink out;
  SvgPicture picture(out);
  picture.begin(header);
  std::uint64_t k = 0;
  auto segment = [&](std::vector<GeoPoint> points) {
    picture.beginSegment(SegmentEntry{++k});
    picture.points(points);
    picture.endSegment();
  };
  constexpr int kLines = 2001;  // 1 / 2000 of a degree apart: 0.4 px
  for (int i = 0; i < kLines; ++i) {
    const double longitude = i / 2000.0;
    segment({{0, longitude}, {0.5, longitude}});
    segment({{0.5, longitude}, {1, longitude}});
  }
  for (int i = 0; i < kLines; ++i) {
    const double latitude = i / 2000.0;
    segment({{latitude, 0}, {latitude, 0.5}});
    segment({{latitude, 0.5}, {latitude, 1}});
  }
  segment({{0, 0}, {0.0001, 0.0001}});  // diagonal, on top of the others: drawn
  picture.end();

  // Every 13th line (5.2 px) from the first, both halves of each: the
  // meridians, then the parallels, then the diagonal.
  const std::size_t lines = (kLines + 12) / 13;
  const std::vector<double> xs = starts(out.text, true), ys = starts(out.text, false);
  ASSERT_EQ(xs.size(), 4 * lines + 1);
  for (std::size_t i = 0; i < 2 * lines; ++i) {
    EXPECT_NEAR(xs[i], 100 + static_cast<double>(i / 2) * 5.2, 0.05) << i;
    EXPECT_NEAR(ys[2 * lines + i], 900 - static_cast<double>(i / 2) * 5.2, 0.05) << i;
  }
  const std::uint64_t drawn = 4 * lines;
  EXPECT_THAT(out.text, HasSubstr(">" + std::to_string(4 * kLines - drawn) + " of " +
                                  std::to_string(4 * kLines + 1) +
                                  " segments not drawn: lines closer than 5 px to a line drawn "
                                  "are left out</text>"));
  EXPECT_THAT(out.text, HasSubstr("M100 900L100.1 899.9"));
}

TEST(PictureFrameTest, ABoxWithoutExtentStillGivesAFrame) {
  DatabaseHeader header;
  for (GeoPoint& corner : header.corners) corner = {40, -106};
  const PictureFrame frame = PictureFrame::ofCorners(header);
  EXPECT_EQ(frame.boxWidth, 0);
  EXPECT_EQ(frame.boxHeight, 0);
  EXPECT_EQ(frame.x(-106), PictureFrame::kMargin);
  EXPECT_EQ(frame.y(40), PictureFrame::kMargin);
}

TEST(SvgPictureTest, CornersFarBeyondTheGlobeGiveAPictureWithOneLabelEach) {
  for (const double far : {1e30, -1.7e38}) {
    DatabaseHeader header;
    for (GeoPoint& corner : header.corners) corner = {far, far};
    StringSink out;
    SvgPicture picture(out);
    picture.begin(header);
    picture.end();
    EXPECT_EQ(occurrences(out.text, "</text>"), 3U) << far;  // the title and two labels
  }
}

}  // namespace
}  // namespace talvik
