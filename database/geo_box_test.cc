#include "database/geo_box.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace talvik
