#include "inspect/svg_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/example_reader.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using ::testing::EndsWith;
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
  SvgPicture picture(out, true);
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

// A coastline as GIS data has it, on 50°N to 60°N, 10°W to 10°E: islets
// as closed rings a few pixels tall (or wide) and well under a tenth of a
// pixel the other way, so that each rounds onto one pixel column (or row),
// lying closer together than 5 px; and longer shore lines, two of them
// straight along meridians 1 px apart.
std::vector<std::vector<GeoPoint>> coastline() {
  std::vector<std::vector<GeoPoint>> segments;
  std::uint32_t seed = 21;
  auto next = [&seed] {  // 0 to 1
    seed = seed * 1664525U + 1013904223U;
    return static_cast<double>(seed >> 8) / (1 << 24);
  };
  for (int i = 0; i < 600; ++i) {
    const GeoPoint centre{50.5 + 9 * next(), -9.5 + 19 * next()};
    const bool tall = i % 2 == 0;
    const double across = 1e-6, along = 0.02 + 0.03 * next();
    std::vector<GeoPoint> ring;
    for (int k = 0; k <= 8; ++k) {
      const double angle = 2 * 3.141592653589793 * (k % 8) / 8;
      const double a = std::sin(angle), b = std::cos(angle);
      ring.push_back(tall ? GeoPoint{centre.latitude + along * a, centre.longitude + across * b}
                          : GeoPoint{centre.latitude + across * a, centre.longitude + along * b});
    }
    segments.push_back(ring);
  }
  for (int line = 0; line < 4; ++line) {
    std::vector<GeoPoint> shore{{51.0 + 2 * line, -9}};
    for (int k = 0; k < 300; ++k) {
      shore.push_back({shore.back().latitude + 0.02 * (next() - 0.5), shore.back().longitude + 0.06});
    }
    segments.push_back(shore);
  }
  segments.push_back({{52, 0}, {58, 0}});
  segments.push_back({{52, 0.025}, {58, 0.025}});
  return segments;
}

DatabaseHeader headerOfBox(double south, double north, double west, double east,
                           const std::string& title) {
  DatabaseHeader header;
  header.title = title;
  header.corners = {GeoPoint{north, west}, GeoPoint{south, west}, GeoPoint{south, east},
                    GeoPoint{north, east}};
  return header;
}

void drawSegments(SvgPicture& picture, const std::vector<std::vector<GeoPoint>>& segments) {
  std::uint64_t k = 0;
  for (const std::vector<GeoPoint>& points : segments) {
    picture.beginSegment(SegmentEntry{++k});
    picture.points(points);
    picture.endSegment();
  }
}

TEST(SvgPictureTest, EverySegmentOfACoastlineIsDrawn) {
  const auto segments = coastline();
  // Of a data base that is no grid; and even of one drawn as a grid, no
  // ring is a grid's line.
  for (const bool grid : {false, true}) {
    StringSink out;
    SvgPicture picture(out, grid);
    picture.begin(headerOfBox(50, 60, -10, 10, "Coastline"));
    drawSegments(picture, segments);
    picture.end();
    EXPECT_EQ(occurrences(out.text, "M"), segments.size() - (grid ? 1 : 0)) << grid;
    EXPECT_EQ(out.text.find("not drawn") == std::string::npos, !grid) << grid;
    // The prime meridian has no letter.
    for (const char* label : {">5°W<", ">0°<", ">5°E<"}) EXPECT_THAT(out.text, HasSubstr(label));
  }
}

// A coastline under a grid: one frame spanning both boxes, each data base
// in its colour in the order given, and a legend with names, titles and the
// grid's note.
TEST(SvgPictureTest, SeveralDataBasesShareOneFrameEachInItsColourWithALegend) {
  const DatabaseHeader coast = headerOfBox(50, 60, -10, 10, "Coastline");
  const DatabaseHeader grid = headerOfBox(55, 56, -1, 0, "GRID");
  StringSink out;
  // The second name as a shell may give it: not UTF-8.
  SvgPicture picture(out, {{"COAST", coast, false}, {"grid<1>\xff", grid, true}});
  picture.begin(coast);
  drawSegments(picture, coastline());
  picture.end();
  picture.begin(grid);
  drawSegments(picture, {{{55, -1}, {56, -1}}, {{55, -0.95}, {56, -0.95}}, {{55, 0}, {56, 0}}});
  picture.end();
  const std::string& svg = out.text;
  // 10° of latitude at 800 / (20° cos 55°) px each.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"100\" y=\"100\" width=\"800\" height=\"697.4\""));
  const auto first = svg.find("stroke=\"#1f5fbf\" stroke-width=\"1\" d=\"M");
  const auto second = svg.find("stroke=\"#d03020\" stroke-width=\"1\" d=\"M");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(svg.find(">Coastline</text>"), std::string::npos);  // no heading: the legend says it
  EXPECT_THAT(svg, HasSubstr(">COAST: Coastline</text>"));
  EXPECT_THAT(svg, HasSubstr(">grid&lt;1&gt;?: GRID; 1 of 3 segments not drawn: lines closer "
                             "than 5 px to a line drawn are left out</text>"));
  EXPECT_EQ(occurrences(svg, "<line "), 2U);
  EXPECT_THAT(svg, EndsWith("</g>\n</svg>\n"));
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
