#include "dialogue/arc_seconds.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>

namespace talvik {
namespace {

constexpr double kNorth = 1.0;
constexpr double kSouth = -1.0;

struct ConversionCase {
  DmsValue dms;
  double sign;
  FailureCode failure;
  ArcSeconds value;
};

// A number as the operator would type it, in its shortest exact form.
void printNumber(double number, std::ostream& os) {
  char text[32];
  os.write(text, std::to_chars(text, text + sizeof text, number).ptr - text);
}

// The value, or the failure that stands in its place.
void printOutcome(FailureCode failure, ArcSeconds value, std::ostream& os) {
  if (failure == failures::kOverflow) {
    os << "overflow";
  } else if (failure == failures::kDivisionByZero) {
    os << "division by zero";
  } else if (failure.failed()) {
    os << "failure " << static_cast<int>(failure.number());
  } else {
    os << value;
  }
}

// "40,30,15 N -> 145815": the answer, the hemisphere sign as N or S, the outcome.
void PrintTo(const ConversionCase& c, std::ostream* os) {
  printNumber(c.dms.degrees, *os);
  *os << ',';
  printNumber(c.dms.minutes, *os);
  *os << ',';
  printNumber(c.dms.seconds, *os);
  *os << (c.sign < 0 ? " S -> " : " N -> ");
  printOutcome(c.failure, c.value, *os);
}

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, RoundsOnceTiesToEvenAndRefusesValuesBeyond32Bits) {
  const ConversionCase& c = GetParam();
  const ArcSecondsResult result = toArcSeconds(c.dms, c.sign);
  EXPECT_EQ(result.failure, c.failure);
  if (c.failure.ok()) {
    EXPECT_EQ(result.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BoundaryAnswers, ConversionTest,
    testing::Values(
        ConversionCase{{40, 30, 15}, kNorth, kNoFailure, 145815},
        ConversionCase{{40, 30, 15}, kSouth, kNoFailure, -145815},
        ConversionCase{{105, 0, 0}, kSouth, kNoFailure, -378000},  // W
        ConversionCase{{105, 0, 0}, kNorth, kNoFailure, 378000},   // E
        ConversionCase{{-40, 30, 15}, kNorth, kNoFailure, -142185},
        ConversionCase{{-40, 30, 15}, kSouth, kNoFailure, 142185},
        ConversionCase{{0, 90, 0}, kNorth, kNoFailure, 5400},
        ConversionCase{{0, 0, 3600}, kNorth, kNoFailure, 3600},
        ConversionCase{{0, 0, 0.5}, kNorth, kNoFailure, 0},
        ConversionCase{{0, 0, 1.5}, kNorth, kNoFailure, 2},
        ConversionCase{{0, 0, 2.5}, kNorth, kNoFailure, 2},
        ConversionCase{{0, 0, 0.5}, kSouth, kNoFailure, 0},
        ConversionCase{{0, 0, 0.6}, kNorth, kNoFailure, 1},
        ConversionCase{{596523, 0, 847}, kNorth, kNoFailure, 2147483647},
        ConversionCase{{596523, 0, 848}, kSouth, kNoFailure, -2147483647 - 1},
        ConversionCase{{596523, 0, 848}, kNorth, failures::kOverflow, 0},
        ConversionCase{{596523, 0, 847.5}, kNorth, failures::kOverflow, 0},
        ConversionCase{{596524, 0, 0}, kSouth, failures::kOverflow, 0}));

INSTANTIATE_TEST_SUITE_P(
    SpacingAnswers, ConversionTest,
    testing::Values(ConversionCase{{0, 30, 0}, 1.0, kNoFailure, 1800},
                    ConversionCase{{0, -30, 0}, 1.0, kNoFailure, -1800},
                    ConversionCase{{0, 0, 0}, 1.0, kNoFailure, 0},
                    // Far beyond any double-to-int cast: still a clean 6.
                    ConversionCase{{1e300, 0, 0}, 1.0, failures::kOverflow, 0}));

TEST(ConversionTest, KeepsExtendedPrecisionUntilTheSingleRounding) {
  // The double nearest 705.575 lies a little above it; times 3600 the excess
  // survives in extended precision, so the sum lies just above the tie
  // 2906730.5 and rounds up. Evaluated in double precision the excess would
  // be lost and the tie would go to the even 2906730.
  EXPECT_EQ(toArcSeconds({705.575, 6111, 0.5}, 1.0).value, 2906731);
  EXPECT_EQ(toArcSeconds({705.575, 6111, 0.5}, -1.0).value, -2906731);
}

struct RemainderCase {
  ArcSeconds from;
  ArcSeconds to;
  ArcSeconds step;
  FailureCode failure;
  ArcSeconds remainder;
};

// "144000 to 147600 step 1500 -> 600"
void PrintTo(const RemainderCase& c, std::ostream* os) {
  *os << c.from << " to " << c.to << " step " << c.step << " -> ";
  printOutcome(c.failure, c.remainder, *os);
}

class RemainderTest : public testing::TestWithParam<RemainderCase> {};

TEST_P(RemainderTest, UsesTheWrappedDifferenceAndUnsignedMagnitudes) {
  const RemainderCase& c = GetParam();
  const RemainderResult result = rangeRemainder(c.from, c.to, c.step);
  EXPECT_EQ(result.failure, c.failure);
  EXPECT_EQ(result.remainder, c.remainder);
}

constexpr ArcSeconds kMin = std::numeric_limits<ArcSeconds>::min();
constexpr ArcSeconds kMax = std::numeric_limits<ArcSeconds>::max();

INSTANTIATE_TEST_SUITE_P(
    Ranges, RemainderTest,
    testing::Values(
        RemainderCase{144000, 147600, 1800, kNoFailure, 0},
        RemainderCase{144000, 147600, 1500, kNoFailure, 600},
        RemainderCase{144000, 147600, -1800, kNoFailure, 0},
        RemainderCase{144000, 147600, -1500, kNoFailure, 600},
        RemainderCase{144000, 144000, 7, kNoFailure, 0},
        RemainderCase{144000, 147600, 0, failures::kDivisionByZero, 0},
        // 1800000000 − (−1800000000) wraps to −694967296.
        RemainderCase{-1800000000, 1800000000, 1800, kNoFailure, -1696},
        // Magnitudes of −2^31 as unsigned values: no overflow anywhere.
        RemainderCase{kMin, kMax, kMin, kNoFailure, -1},  // difference −1
        RemainderCase{0, kMin, 3, kNoFailure, -2},        // 2^31 mod 3 = 2
        RemainderCase{1, kMin, kMin, kNoFailure, kMax},   // 2147483647 mod 2^31
        RemainderCase{0, kMin, kMin, kNoFailure, 0}));

}  // namespace
}  // namespace talvik
