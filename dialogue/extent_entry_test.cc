/*
 * Plays scripted operators against enterExtent and checks what it leaves behind: the outcome, the
 * values in the spec and the lines on the screen. Most tests go through Entry, which runs the
 * whole dialogue in its constructor, so that the test body just reads results. Three parameterized
 * suites cover wrong compass letters, replies to the continue question and failures; the break
 * request is typed key by key on another console. Together the cases fix the order of the steps:
 * conversion right after an answer, ordering once all six are in, and the latitude division before
 * the longitude one.
 */
#include "dialogue/extent_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/dialogue_consoles.h"

namespace talvik {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using test_support::AnsweringConsole;

// All six prompts are padded to 37 characters; the substr(0, 37) comparison in the compass test
// relies on this to cut off the answer.
constexpr const char* kSouth = "ENTER SOUTHERN BOUNDARY(DD,MM,SS,C): ";
constexpr const char* kNorth = "ENTER NORTHERN BOUNDARY(DD,MM,SS,C): ";
constexpr const char* kDeltaLat = "ENTER DELTA LATITUDE(DD,MM,SS):      ";
constexpr const char* kWest = "ENTER WESTERN BOUNDARY(DDD,MM,SS,C): ";
constexpr const char* kEast = "ENTER EASTERN BOUNDARY(DDD,MM,SS,C): ";
constexpr const char* kDeltaLon = "ENTER DELTA LONGITUDE(DDD,MM,SS):    ";
constexpr const char* kContinue = "DO YOU WANT TO CONTINUE(Y/N)?";  // trailing blank trimmed

// One degree each way with half-degree spacings: 3600 / 1800 leaves no remainder, so no warning
// and no continue question follow and six answers are enough.
std::vector<std::string> typicalAnswers() {
  return {"40,0,0,N", "41,0,0,N", "0,30,0", "106,0,0,W", "105,0,0,W", "0,30,0"};
}

// The dialogue runs in the constructor body, after all three members exist. Title and segment code
// are filled first, so a test can tell whether the entry left them alone.
struct Entry {
  explicit Entry(std::vector<std::string> answers) : rig(std::move(answers)) {
    spec.title = "KEPT AS IT IS   ";
    spec.segmentCode = 7.0F;
    outcome = enterExtent(rig.console, spec);
  }
  AnsweringConsole rig;
  GridSpec spec;
  ExtentOutcome outcome;
};

TEST(ExtentEntryTest, TypicalAnswersGiveTheBoxInArcSeconds) {
  const Entry entry(typicalAnswers());
  EXPECT_EQ(entry.outcome.result, ExtentResult::kAccepted);
  EXPECT_EQ(entry.spec.south, 144000);
  EXPECT_EQ(entry.spec.north, 147600);
  EXPECT_EQ(entry.spec.latStep, 1800);
  // The letter W turns the sign: 106 * 3600 = 381600 becomes -381600, which makes the western
  // boundary the smaller number.
  EXPECT_EQ(entry.spec.west, -381600);
  EXPECT_EQ(entry.spec.east, -378000);
  EXPECT_EQ(entry.spec.lonStep, 1800);
  EXPECT_EQ(entry.spec.title, "KEPT AS IT IS   ");
  EXPECT_EQ(entry.spec.segmentCode, 7.0F);
  // The six prompts, in order, each answer starting in column 38.
  EXPECT_THAT(entry.rig.lines(),
              ElementsAre(std::string(kSouth) + "40,0,0,N", std::string(kNorth) + "41,0,0,N",
                          std::string(kDeltaLat) + "0,30,0", std::string(kWest) + "106,0,0,W",
                          std::string(kEast) + "105,0,0,W", std::string(kDeltaLon) + "0,30,0"));
}

struct CompassCase {
  const char* what;
  int step;  // 0-based index of the answer replaced by `wrong`
  std::string wrong;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages.
void PrintTo(const CompassCase& c, std::ostream* os) { *os << c.what; }

class CompassLetterTest : public ::testing::TestWithParam<CompassCase> {};

TEST_P(CompassLetterTest, InvalidLetterAsksTheWholeAnswerAgain) {
  const CompassCase& c = GetParam();
  std::vector<std::string> answers = typicalAnswers();
  // The wrong answer goes in ahead of the right one, so seven answers must be read before the
  // entry is accepted.
  answers.insert(answers.begin() + c.step, c.wrong);
  const Entry entry(answers);
  EXPECT_EQ(entry.outcome.result, ExtentResult::kAccepted) << c.what;
  EXPECT_TRUE(entry.rig.allAnswersRead());
  const std::vector<std::string> lines = entry.rig.lines();
  // Guards the indexing below: the wrong answer, the message and the repeated prompt stand on
  // lines step, step + 1 and step + 2.
  ASSERT_GT(lines.size(), static_cast<std::size_t>(c.step + 2));
  EXPECT_EQ(lines[c.step + 1], "INVALID COMPASS CODE") << c.what;
  // The same prompt comes again and its corrected answer is the one kept.
  EXPECT_EQ(lines[c.step].substr(0, 37), lines[c.step + 2].substr(0, 37));
  EXPECT_EQ(entry.spec.south, 144000);
  EXPECT_EQ(entry.spec.west, -381600);
}

// Steps 0 and 1 are latitudes, 3 and 4 longitudes. In the last case the quotes keep the blank, so
// the letter is compared as "W " and refused.
INSTANTIATE_TEST_SUITE_P(
    Letters, CompassLetterTest,
    ::testing::Values(CompassCase{"E at a latitude prompt", 0, "40,0,0,E"},
                    CompassCase{"N at a longitude prompt", 3, "106,0,0,N"},
                    CompassCase{"empty letter", 1, "41,0,0,"},
                    CompassCase{"a word", 0, "40,0,0,NORTH"},
                    CompassCase{"letter with a blank inside quotes", 4, "105,0,0,\"W \""}));

// Also covers the two signs missing from the typical answers: south is negative, -(40 * 3600 + 30
// * 60 + 15) = -145815, and east positive.
TEST(ExtentEntryTest, LowerCaseLettersAreAccepted) {
  const Entry entry({"40,30,15,s", "41,0,0,n", "0,30,0", "105,0,0,e", "106,0,0,e", "0,30,0"});
  EXPECT_EQ(entry.spec.south, -145815);
  EXPECT_EQ(entry.spec.north, 147600);
  EXPECT_EQ(entry.spec.west, 378000);
  EXPECT_EQ(entry.spec.east, 381600);
}

// Each part carries its own sign: -30 minutes give -1800, while a minus before zero degrees has no
// effect on the 1800 seconds. A negative spacing that divides the range evenly raises no warning.
TEST(ExtentEntryTest, SpacingKeepsTheSignTyped) {
  const Entry entry({"40,0,0,N", "41,0,0,N", "0,-30,0", "106,0,0,W", "105,0,0,W", "-0,0,1800"});
  EXPECT_EQ(entry.outcome.result, ExtentResult::kAccepted);
  EXPECT_EQ(entry.spec.latStep, -1800);
  EXPECT_EQ(entry.spec.lonStep, 1800);
}

struct ContinueCase {
  std::string answer;
  ExtentResult result;
};

const char* resultName(ExtentResult result) {
  switch (result) {
    case ExtentResult::kAccepted: return "accepted";
    case ExtentResult::kBackToName: return "name prompt";
    case ExtentResult::kFinish: return "finish";
    case ExtentResult::kFailed: return "failed";
  }
  return "?";
}

// answer "NO" -> accepted
void PrintTo(const ContinueCase& c, std::ostream* os) {
  *os << "answer " << ::testing::PrintToString(c.answer) << " -> " << resultName(c.result);
}

class ContinueQuestionTest : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueQuestionTest, OnlyNOrNothingFinishes) {
  const ContinueCase& c = GetParam();
  // 25 minutes are 1500 seconds, and 3600 leaves a remainder of 600, so latitude warns and the
  // question is asked; the longitude spacing of 1800 divides evenly.
  const Entry entry(
      {"40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W", "0,30,0", c.answer});
  EXPECT_EQ(entry.outcome.result, c.result) << '"' << c.answer << '"';
  EXPECT_TRUE(entry.rig.allAnswersRead());
  const std::vector<std::string> lines = entry.rig.lines();
  // Six prompts, one warning and one question.
  ASSERT_EQ(lines.size(), 8U);
  EXPECT_EQ(lines[6], "WARNING - DELTA OF LATITUDE IS NOT MULTIPLE OF RANGE");
  // With an empty answer the blank after the question mark is trimmed from the screen line, so the
  // expected text is trimmed too.
  EXPECT_EQ(lines[7], test_support::withoutTrailingBlanks(std::string(kContinue) + " " + c.answer));
}

// "NO" and "X" are accepted like "Y", because the whole answer is compared and not its first
// letter.
INSTANTIATE_TEST_SUITE_P(Answers, ContinueQuestionTest,
                         ::testing::Values(ContinueCase{"", ExtentResult::kFinish},
                                         ContinueCase{"N", ExtentResult::kFinish},
                                         ContinueCase{"n", ExtentResult::kFinish},
                                         ContinueCase{"Y", ExtentResult::kAccepted},
                                         ContinueCase{"y", ExtentResult::kAccepted},
                                         ContinueCase{"NO", ExtentResult::kAccepted},
                                         ContinueCase{"X", ExtentResult::kAccepted}));

TEST(ExtentEntryTest, BothWarningsComeBeforeOneContinueQuestion) {
  const Entry entry({"40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W", "0,25,0", "Y"});
  EXPECT_EQ(entry.outcome.result, ExtentResult::kAccepted);
  const std::vector<std::string> lines = entry.rig.lines();
  // The first six lines are the answered prompts; both ranges leave 3600 % 1500 = 600.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.end()),
              ElementsAre("WARNING - DELTA OF LATITUDE IS NOT MULTIPLE OF RANGE",
                          "WARNING - DELTA OF LONGITUDE IS NOT MULTIPLE OF RANGE",
                          std::string(kContinue) + " Y"));
}

TEST(ExtentEntryTest, OrderingMessageAfterAllSixAnswers) {
  // The zero longitude spacing would fail with a division by zero, but north 144000 < south 147600
  // is found first and decides the result.
  const Entry entry({"41,0,0,N", "40,0,0,N", "0,30,0", "106,0,0,W", "105,0,0,W", "0,0,0"});
  EXPECT_EQ(entry.outcome.result, ExtentResult::kBackToName);
  EXPECT_TRUE(entry.rig.allAnswersRead());  // the longitudes were asked all the same
  EXPECT_EQ(entry.rig.lines().back(), "ENDING LATITUDE IS < STARTING LATITUDE");
}

// 170 E is 612000 and 170 W is -612000. A box across the 180-degree meridian is not wrapped, so
// its east counts as less than its west.
TEST(ExtentEntryTest, LongitudeOrderingMessage) {
  const Entry entry({"40,0,0,N", "41,0,0,N", "0,30,0", "170,0,0,E", "170,0,0,W", "0,30,0"});
  EXPECT_EQ(entry.outcome.result, ExtentResult::kBackToName);
  EXPECT_EQ(entry.rig.lines().back(), "ENDING LONGITUDE IS < STARTING LONGITUDE");
}

struct FailureCase {
  const char* what;
  std::vector<std::string> answers;
  FailureCode failure;
  ReportSite site;
  // Can be smaller than the number of answers supplied; the difference shows that the dialogue
  // stopped asking.
  std::size_t answersRead;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ExtentFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExtentFailureTest, FailsWithoutAskingFurther) {
  const FailureCase& c = GetParam();
  const Entry entry(c.answers);
  EXPECT_EQ(entry.outcome.result, ExtentResult::kFailed) << c.what;
  EXPECT_EQ(entry.outcome.failure, c.failure) << c.what;
  EXPECT_EQ(entry.outcome.site, c.site) << c.what;
  EXPECT_EQ(entry.rig.answers.next, c.answersRead) << c.what;
  EXPECT_THAT(entry.rig.lines(), Not(Contains(std::string(kContinue) + " Y"))) << c.what;
}

// The first two cases sit right at the limit: 596523 * 3600 + 848 = 2147483648 is one more than a
// signed 32-bit value holds, and 847.5 seconds give 2147483647.5, a tie that rounds up to the same
// number. A zero spacing fails after the sixth answer, since the divisions follow the prompts, and
// leaves the "Y" unread.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExtentFailureTest,
    ::testing::Values(
        FailureCase{"boundary beyond 32 bits",
                    {"596523,0,848,N", "41,0,0,N"}, failures::kOverflow,
                    ReportSite::kExtentConversion, 1},
        FailureCase{"tie rounding beyond 32 bits",
                    {"40,0,0,N", "596523,0,847.5,N"}, failures::kOverflow,
                    ReportSite::kExtentConversion, 2},
        FailureCase{"spacing beyond 32 bits",
                    {"40,0,0,N", "41,0,0,N", "596524,0,0"}, failures::kOverflow,
                    ReportSite::kExtentConversion, 3},
        FailureCase{"zero latitude spacing",
                    {"40,0,0,N", "41,0,0,N", "0,0,0", "106,0,0,W", "105,0,0,W", "0,25,0", "Y"},
                    failures::kDivisionByZero, ReportSite::kExtentDivision, 6},
        FailureCase{"zero longitude spacing after a warning",
                    {"40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W", "0,0,0", "Y"},
                    failures::kDivisionByZero, ReportSite::kExtentDivision, 6},
        FailureCase{"input ends inside the prompts",
                    {"40,0,0,N", "41,0,0,N"}, failures::kInputPastEnd,
                    ReportSite::kExtentPrompt, 2},
        FailureCase{"input ends at the continue question",
                    {"40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W", "0,30,0"},
                    failures::kInputPastEnd, ReportSite::kContinueQuestion, 6}));

// The longitude spacing of 1500 would warn if its check were reached, so the missing warning shows
// that the latitude division ends the entry.
TEST(ExtentEntryTest, ZeroLatitudeSpacingEndsBeforeTheLongitudeWarning) {
  const Entry entry({"40,0,0,N", "41,0,0,N", "0,0,0", "106,0,0,W", "105,0,0,W", "0,25,0"});
  EXPECT_EQ(entry.outcome.failure, failures::kDivisionByZero);
  EXPECT_THAT(entry.rig.lines(),
              Not(Contains("WARNING - DELTA OF LONGITUDE IS NOT MULTIPLE OF RANGE")));
}

// The mirror case: the latitude check has already printed its warning when the longitude division
// fails, and no question follows it.
TEST(ExtentEntryTest, ZeroLongitudeSpacingShowsTheLatitudeWarningFirst) {
  const Entry entry({"40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W", "0,0,0"});
  EXPECT_EQ(entry.outcome.failure, failures::kDivisionByZero);
  EXPECT_EQ(entry.rig.lines().back(), "WARNING - DELTA OF LATITUDE IS NOT MULTIPLE OF RANGE");
}

TEST(ExtentEntryTest, BreakRequestTravelsAsAFailure) {
  test_support::TypingConsole rig;
  rig.keyboard.type("40,0,0,N\r");
  rig.keyboard.typeAhead.push_back(3);  // Ctrl-C inside the second answer
  GridSpec spec;
  const ExtentOutcome outcome = enterExtent(rig.console, spec);
  EXPECT_EQ(outcome.result, ExtentResult::kFailed);
  EXPECT_EQ(outcome.failure, failures::kBreakRequest);
  // The first boundary was stored before the second prompt appeared, so it survives the failure.
  EXPECT_EQ(spec.south, 144000);
}

}  // namespace
}  // namespace talvik
