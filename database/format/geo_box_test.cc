#include "database/format/geo_box.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>

namespace talvik {
namespace {

// Corners that do not form a rectangle still span one box: each edge is the
// extreme of all four corners, whichever corner holds it.
TEST(GeoBox, CornersSpanTheBoxOfTheirExtremes) {
  const CornerTable skewed = {{{41.5, -106.0}, {40.0, -106.25}, {39.75, -105.0}, {41.0, -104.5}}};
  const GeoBox box = boxOfCorners(skewed);
  EXPECT_EQ(box.west, -106.25);
  EXPECT_EQ(box.south, 39.75);
  EXPECT_EQ(box.east, -104.5);
  EXPECT_EQ(box.north, 41.5);
}

TEST(GeoBox, HoldsItsEdgesAndNothingBeyond) {
  const GeoBox box = boxOfCorners({{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}});
  EXPECT_TRUE(box.holds({40.0, -106.0}));
  EXPECT_TRUE(box.holds({41.0, -105.0}));
  EXPECT_TRUE(box.holds({40.5, -105.5}));
  EXPECT_FALSE(box.holds({41.000001, -105.5}));
  EXPECT_FALSE(box.holds({39.999999, -105.5}));
  EXPECT_FALSE(box.holds({40.5, -106.000001}));
  EXPECT_FALSE(box.holds({40.5, -104.999999}));
}

// What a writer keeps of the points it wrote: a box that only widens, and
// the header's corners of it.
TEST(GeoBox, MergedBoxesWidenAndGiveTheirCorners) {
  std::optional<GeoBox> box;
  mergeBox(box, {-106.0, 40.0, -105.5, 40.5});
  ASSERT_TRUE(box.has_value());
  mergeBox(box, {-105.75, 40.25, -105.0, 41.0});
  const CornerTable corners = cornersOf(*box);
  const CornerTable expected = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].latitude, expected[i].latitude) << i;
    EXPECT_EQ(corners[i].longitude, expected[i].longitude) << i;
  }
  EXPECT_TRUE(cornerShape(corners).rectangle());
}

// The one rule of a rectangle that the checker words and the driver's
// spatial filter relies on: NaN shares no latitude, and a reversal is
// judged only of corners that pair up.
TEST(GeoBox, CornerShapeNamesWhatKeepsTheCornersFromARectangle) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CornerTable corners;
    bool rectangle, skewed, northBelowSouth, eastBelowWest;
  } const cases[] = {
      {"the example", {{{41, -106}, {40, -106}, {40, -105}, {41, -105}}}, true, false, false, false},
      {"a line", {{{40, -106}, {40, -106}, {40, -106}, {40, -106}}}, true, false, false, false},
      {"north-east higher", {{{41, -106}, {40, -106}, {40, -105}, {41.5, -105}}}, false, true, false,
       false},
      {"NaN latitude", {{{nan, -106}, {40, -106}, {40, -105}, {nan, -105}}}, false, true, false,
       false},
      {"north below south", {{{40, -106}, {41, -106}, {41, -105}, {40, -105}}}, false, false, true,
       false},
      {"east west of west", {{{41, -105}, {40, -105}, {40, -106}, {41, -106}}}, false, false, false,
       true},
      {"skewed and reversed", {{{40, -106}, {41, -106}, {41, -105}, {40.5, -105}}}, false, true,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CornerShape shape = cornerShape(c.corners);
    EXPECT_EQ(shape.rectangle(), c.rectangle);
    EXPECT_EQ(shape.skewed(), c.skewed);
    EXPECT_EQ(shape.northBelowSouth, c.northBelowSouth);
    EXPECT_EQ(shape.eastBelowWest, c.eastBelowWest);
  }
}

}  // namespace
}  // namespace talvik
