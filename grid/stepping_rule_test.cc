/*
 * Pins down the arithmetic that the graticule loops share: the rounding of the point spacing, the
 * wrapping of 32-bit sums and differences, and the loop test for each sign of step. The rounding
 * is checked both by a table and against floating-point division.
 */
#include "grid/stepping_rule.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace talvik {
namespace {

constexpr ArcSeconds kMin = std::numeric_limits<ArcSeconds>::min();
constexpr ArcSeconds kMax = std::numeric_limits<ArcSeconds>::max();

TEST(PointStepTest, RoundsTiesToEven) {
  struct Case {
    ArcSeconds lonStep;
    ArcSeconds pointStep;
  };
  // Ties show the rule: 1805 has the even quotient 180 and keeps it, while 1815 has the odd 181
  // and moves away from zero to 182.
  const Case cases[] = {{1800, 180}, {1805, 180}, {1815, 182}, {1795, 180}, {35, 4}, {25, 2},
                        {15, 2},     {14, 1},     {6, 1},      {5, 0},      {1, 0},  {45, 4},
                        {-5, 0},     {-15, -2},   {-25, -2},   {-1815, -182}, {kMax, 214748365},
                        {kMin, -214748365}};
  for (const Case& c : cases) {
    EXPECT_EQ(pointStepFor(c.lonStep), c.pointStep) << "lonStep " << c.lonStep;
  }
}

TEST(PointStepTest, AgreesWithFloatingDivisionRoundedToEven) {
  auto floating = [](ArcSeconds lonStep) {
    // nearbyint follows the current rounding mode, which is ties to even by default. A double
    // holds every 32-bit integer exactly.
    return static_cast<ArcSeconds>(std::nearbyint(static_cast<double>(lonStep) / 10.0));
  };
  for (ArcSeconds lonStep = -20000; lonStep <= 20000; ++lonStep) {
    ASSERT_EQ(pointStepFor(lonStep), floating(lonStep)) << "lonStep " << lonStep;
  }
  // The last two are ties far from zero, going to 100000000 and -100000002.
  for (ArcSeconds lonStep : {kMin, kMin + 5, kMax - 5, kMax, 1'000'000'005, -1'000'000'015}) {
    EXPECT_EQ(pointStepFor(lonStep), floating(lonStep)) << "lonStep " << lonStep;
  }
}

TEST(SteppingRuleTest, SumsWrapInThirtyTwoBits) {
  EXPECT_EQ(wrappingAdd(kMax, 1), kMin);
  EXPECT_EQ(wrappingAdd(kMin, -1), kMax);
  EXPECT_EQ(wrappingSubtract(kMin, 1), kMax);
  EXPECT_EQ(wrappingSubtract(kMax, -1), kMin);
  EXPECT_EQ(wrappingAdd(-381600, 1800), -379800);
}

TEST(SteppingRuleTest, TestDirectionFollowsTheStepSign) {
  EXPECT_TRUE(passRuns(5, 5, 1));
  EXPECT_FALSE(passRuns(6, 5, 1));
  EXPECT_TRUE(passRuns(5, 5, -1));
  EXPECT_FALSE(passRuns(4, 5, -1));
  EXPECT_TRUE(passRuns(4, 5, 0));  // a zero step counts as upward
  EXPECT_FALSE(passRuns(6, 5, 0));
}

}  // namespace
}  // namespace talvik
