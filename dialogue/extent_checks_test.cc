/*
 * Checks the decision and the exact message list that checkExtent gives for a table of grid boxes.
 * Each row starts from the box of the typical run with its two spacings chosen, and with() changes
 * single boundaries where a row needs it. Rows that break two rules at once show which check comes
 * first.
 */
#include "dialogue/extent_checks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace talvik {
namespace {

using Messages = std::vector<std::string_view>;

// The box of the typical run: 40°N to 41°N, 106°W to 105°W.
GridSpec box(ArcSeconds latStep, ArcSeconds lonStep) {
  // Values are arc seconds, degrees times 3600, with west negative: 40 gives 144000 and 106 W
  // gives -381600. Both ranges are 3600, so 1800 divides them and 1500 leaves 600.
  GridSpec spec;
  spec.south = 144000;
  spec.north = 147600;
  spec.latStep = latStep;
  spec.west = -381600;
  spec.east = -378000;
  spec.lonStep = lonStep;
  return spec;
}

struct CheckCase {
  const char* what;
  GridSpec spec;
  ExtentDecision decision;
  Messages messages;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class ExtentChecksTest : public testing::TestWithParam<CheckCase> {};

// Comparing the whole vectors also checks the order of the messages and that no extra one is
// added.
TEST_P(ExtentChecksTest, ChecksInTheirFixedOrder) {
  const CheckCase& c = GetParam();
  const ExtentVerdict verdict = checkExtent(c.spec);
  EXPECT_EQ(verdict.decision, c.decision) << c.what;
  EXPECT_EQ(verdict.messages, c.messages) << c.what;
}

// Takes the box by value and returns the changed copy, so calls can be nested to change several
// fields.
GridSpec with(GridSpec spec, ArcSeconds GridSpec::*field, ArcSeconds value) {
  spec.*field = value;
  return spec;
}

// North at 140400 is 39 degrees, below the south boundary at 40. With north equal to south the
// range is 0, which even a spacing of 7 divides, but a spacing of 0 still fails there. The date
// line row has west at 170 * 3600 = 612000 and east at -612000, so east is the smaller number. In
// the last row the longitudes are untouched and divide, so the latitude warning stands alone.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ExtentChecksTest,
    testing::Values(
        CheckCase{"typical run", box(1800, 1800), ExtentDecision::kAccept, {}},
        CheckCase{"latitude spacing 25 minutes", box(1500, 1800),
                  ExtentDecision::kAskToContinue, {kLatitudeWarning}},
        CheckCase{"negative spacing that divides", box(-1800, -1800), ExtentDecision::kAccept, {}},
        CheckCase{"negative spacing that does not divide", box(-1500, 1800),
                  ExtentDecision::kAskToContinue, {kLatitudeWarning}},
        CheckCase{"both ranges off, latitude first", box(1500, 1500),
                  ExtentDecision::kAskToContinue, {kLatitudeWarning, kLongitudeWarning}},
        CheckCase{"north equal to south", with(box(7, 1800), &GridSpec::north, 144000),
                  ExtentDecision::kAccept, {}},
        CheckCase{"north below south", with(box(1800, 1800), &GridSpec::north, 140400),
                  ExtentDecision::kBackToName, {kLatitudeOrderMessage}},
        // The latitude ordering fails first; the longitudes are not looked at.
        CheckCase{"both orders wrong", with(with(box(1800, 0), &GridSpec::north, 140400),
                                            &GridSpec::east, -390000),
                  ExtentDecision::kBackToName, {kLatitudeOrderMessage}},
        CheckCase{"east below west", with(box(1800, 1800), &GridSpec::east, -390000),
                  ExtentDecision::kBackToName, {kLongitudeOrderMessage}},
        // A box across the 180° meridian from 170°E to 170°W fails the ordering.
        CheckCase{"across the date line",
                  with(with(box(1800, 1800), &GridSpec::west, 612000), &GridSpec::east, -612000),
                  ExtentDecision::kBackToName, {kLongitudeOrderMessage}},
        // Ordering comes before division: a zero spacing with a wrong order
        // is only an ordering message.
        CheckCase{"zero spacing behind an ordering failure",
                  with(box(0, 0), &GridSpec::east, -390000), ExtentDecision::kBackToName,
                  {kLongitudeOrderMessage}},
        CheckCase{"zero latitude spacing stops before the longitude check", box(0, 1500),
                  ExtentDecision::kDivisionByZero, {}},
        CheckCase{"zero longitude spacing after a latitude warning", box(1500, 0),
                  ExtentDecision::kDivisionByZero, {kLatitudeWarning}},
        CheckCase{"zero spacing on an empty range still divides", with(box(1800, 0),
                  &GridSpec::east, -381600), ExtentDecision::kDivisionByZero, {}},
        // −1800000000 to 1800000000 passes the ordering, but the difference
        // wraps to −694967296 and leaves the remainder −1696.
        CheckCase{"wrapped latitude difference",
                  with(with(box(1800, 1800), &GridSpec::south, -1800000000), &GridSpec::north,
                       1800000000),
                  ExtentDecision::kAskToContinue, {kLatitudeWarning}}));

}  // namespace
}  // namespace talvik
