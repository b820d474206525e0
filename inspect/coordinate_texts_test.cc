#include "inspect/coordinate_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace talvik {
namespace {

// The texts are shortestText's, for a value met for the first time, met
// again, and after another value took its slot; the longest text, which no
// slot holds, too.
TEST(CoordinateTextsTest, GivesTheShortestTextWhetherRememberedOrNot) {
  std::vector<double> values = {0.0, -0.0, 40.5, -105.99027777777778, 1e-300,
                                -2.2250738585072014e-308, 180.0, std::nextafter(180.0, 0.0)};
  // Far more values than slots: every slot is taken over several times.
  for (int i = 0; i < 20000; ++i) values.push_back(-106.0 + i * (35.0 / 3600.0));
  CoordinateTexts texts;
  for (int round = 0; round < 3; ++round) {
    for (const double value : values) {
      char text[kShortestMaxChars];
      const std::string got(text, texts.put(text, value));
      ASSERT_EQ(got, shortestText(value)) << round;
    }
  }
}

TEST(LastTextTest, GivesTheShortestTextOfTheValueAtHand) {
  LastText last;
  for (const float value : {5.0F, 5.0F, 0.0F, -0.0F, 0.1F, 0.1F, 3.4028235e38F, 5.0F}) {
    char text[kShortestMaxChars];
    EXPECT_EQ(std::string(text, last.put(text, value)), shortestText(value));
  }
}

}  // namespace
}  // namespace talvik
