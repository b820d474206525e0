#include "inspect/svg_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
