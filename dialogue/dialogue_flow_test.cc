/*
 * Runs the whole dialogue on scripted answers, a fake console and files held in memory, then
 * checks the returned outcome, the screen lines and the bytes written. Most tests hand an answer
 * list to DialogueFlowRig, run it once and read the results back from its console and files. Two
 * tests type single keys through TypingConsole and call runDialogue themselves, since they need a
 * key pressed early or a break. The EndRunTest cases skip the dialogue and pass a ready outcome to
 * endRun.
 */
#include "dialogue/dialogue_flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dialogue/report_sites.h"
#include "tests/support/console_fakes.h"
#include "tests/support/dialogue_flow_rig.h"
#include "tests/support/example_data_base.h"
#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using test_support::DialogueFlowRig;
using test_support::kNamePrompt;
using test_support::with;

// The index file is compared whole, the coordinate file by its length and its listed records. A
// spacing of 30 minutes divides the one-degree box on both axes, so no warning or question follows
// the last prompt.
TEST(DialogueFlowTest, TypicalRunWritesTheExampleDataBase) {
  DialogueFlowRig rig(example::kTypicalAnswers);
  const RunOutcome outcome = rig.run();
  EXPECT_EQ(outcome.failure, kNoFailure);
  EXPECT_TRUE(rig.con.allAnswersRead());
  EXPECT_EQ(rig.files.openHandleCount(), 0U);

  EXPECT_THAT(rig.files.contents("GRID1.NDX"), ElementsAreArray(example::indexFile()));
  const std::vector<std::uint8_t> coordinates = rig.files.contents("GRID1.LSF");
  ASSERT_EQ(coordinates.size(), example::kCoordinateFileLength);
  for (const auto& [record, bytes] : example::listedCoordinateRecords()) {
    EXPECT_THAT(rig.coordinateRecord("GRID1.LSF", record), ElementsAreArray(bytes)) << record;
  }

  // The extent prompts are padded to 37 characters, hence the blanks after the two DELTA colons.
  EXPECT_THAT(rig.dialogueLines(),
              ElementsAreArray({kNamePrompt + "GRID1",
                                std::string("ENTER TITLE FOR OUTPUT DATA BASE: GRID1"),
                                std::string("ENTER CODE FOR OUTPUT SEGMENTS: 5"),
                                std::string("ENTER SOUTHERN BOUNDARY(DD,MM,SS,C): 40,0,0,N"),
                                std::string("ENTER NORTHERN BOUNDARY(DD,MM,SS,C): 41,0,0,N"),
                                std::string("ENTER DELTA LATITUDE(DD,MM,SS):      0,30,0"),
                                std::string("ENTER WESTERN BOUNDARY(DDD,MM,SS,C): 106,0,0,W"),
                                std::string("ENTER EASTERN BOUNDARY(DDD,MM,SS,C): 105,0,0,W"),
                                std::string("ENTER DELTA LONGITUDE(DDD,MM,SS):    0,30,0")}));
}

TEST(DialogueFlowTest, StartUpScreenStandsAtItsRowsAndColumnsForTwoSeconds) {
  // One empty answer is enough: the screen comes before the name prompt, and the empty name then
  // ends the run.
  DialogueFlowRig rig({""});
  rig.run();
  const std::vector<std::string> lines = rig.con.lines();
  ASSERT_GE(lines.size(), 20U);
  // Columns count from 1, so at(29, text) puts 28 blanks in front, while lines[] counts from 0.
  auto at = [](int column, const std::string& text) { return std::string(column - 1, ' ') + text; };
  EXPECT_EQ(lines[5], at(29, "  T  A  L  V  I  K"));
  EXPECT_EQ(lines[7], at(29, "    Version 1.00"));
  EXPECT_EQ(lines[9], at(29, "     TR 52-417"));
  EXPECT_EQ(lines[11], at(23, "Latitude/longitude graticule builder"));
  EXPECT_EQ(lines[12], at(29, " for segment data bases"));
  EXPECT_EQ(lines[15], at(29, "     DISCLAIMER"));
  EXPECT_EQ(lines[17],
            at(10, "Although program tests have been made, no guarantee (expressed"));
  EXPECT_EQ(lines[18],
            at(10, "or implied) is made by the author regarding program correctness,"));
  EXPECT_EQ(lines[19], at(10, "accuracy, or proper execution on all computer systems."));
  for (int blank : {0, 1, 2, 3, 4, 6, 8, 10, 13, 14, 16}) EXPECT_EQ(lines[blank], "") << blank;
  EXPECT_EQ(rig.con.keyboard.waits.size(), 1U);
  EXPECT_EQ(rig.con.keyboard.waits[0], pauseDuration(2));
  // The name prompt stands at row 1 of a cleared screen.
  EXPECT_EQ(rig.con.display.row(1).substr(0, 24), kNamePrompt);
}

TEST(DialogueFlowTest, EmptyNameEndsAtOnceWithoutTouchingAFile) {
  for (const std::string name : {"", "   "}) {
    DialogueFlowRig rig({name, "NOT READ"});
    const RunOutcome outcome = rig.run();
    EXPECT_EQ(outcome.failure, kNoFailure);
    // One answer was taken, so "NOT READ" is still waiting.
    EXPECT_EQ(rig.con.answers.next, 1U);
    EXPECT_EQ(rig.dialogueLines(), std::vector<std::string>{"ENTER OUTPUT DATA BASE:"});
    EXPECT_EQ(rig.files.writeCount("GRID1.NDX"), 0U);
  }
}

// The key is typed before the run starts and must still be there for the name prompt, where Enter
// alone gives an empty name. If the pause swallowed it, the prompt would need a second key that
// was never typed.
TEST(DialogueFlowTest, KeyDuringThePauseIsTheFirstKeyOfTheName) {
  test_support::TypingConsole typing;
  typing.keyboard.type("\r");  // Enter pressed to cut the pause short
  MemoryFileSystem files;
  SegmentWriter database(files);
  const RunOutcome outcome = runDialogue(typing.console, files, database);
  EXPECT_EQ(outcome.failure, kNoFailure);
  EXPECT_FALSE(typing.keyboard.exhausted);
}

TEST(DialogueFlowTest, OrderingMessageStartsAgainAtTheNamePrompt) {
  DialogueFlowRig rig(with({"GRID1", "FIRST", "1", "41,0,0,N", "40,0,0,N", "0,30,0", "106,0,0,W",
                      "105,0,0,W", "0,30,0"},
                     example::kTypicalAnswers));
  EXPECT_EQ(rig.run().failure, kNoFailure);
  const std::vector<std::string> lines = rig.dialogueLines();
  ASSERT_GT(lines.size(), 10U);
  EXPECT_EQ(lines[9], "ENDING LATITUDE IS < STARTING LATITUDE");
  EXPECT_EQ(lines[10], kNamePrompt + "GRID1");
  // The answers of the first round are gone: title and code of the second.
  EXPECT_THAT(rig.files.contents("GRID1.NDX"), ElementsAreArray(example::indexFile()));
}

// 25 minutes are 1500 seconds, and the range of 3600 leaves 600, so the continue question is
// asked. The absence of both files shows that nothing is created before it is answered.
TEST(DialogueFlowTest, NoToTheContinueQuestionCreatesNoFile) {
  DialogueFlowRig rig({"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,25,0", "106,0,0,W", "105,0,0,W",
                 "0,30,0", "N"});
  EXPECT_EQ(rig.run().failure, kNoFailure);
  EXPECT_TRUE(rig.con.allAnswersRead());
  EXPECT_FALSE(rig.files.exists("GRID1.NDX"));
  EXPECT_FALSE(rig.files.exists("GRID1.LSF"));
}

// One script that leads to a failure, with the failure and the report stage the run must return.
struct FatalCase {
  const char* what;
  std::vector<std::string> answers;
  FailureCode failure;
  ReportSite site;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FatalCase.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.what; }

class FatalFailureTest : public ::testing::TestWithParam<FatalCase> {};

// The expected location comes from reportLocation, so these cases check which stage is reported;
// StagesOfTheReport pins the line numbers themselves.
TEST_P(FatalFailureTest, FailureIsReturnedWithItsStageAndNoFileIsMade) {
  const FatalCase& c = GetParam();
  DialogueFlowRig rig(c.answers);
  const RunOutcome outcome = rig.run();
  EXPECT_EQ(outcome.failure, c.failure) << c.what;
  EXPECT_EQ(outcome.location.reportLineNumber, reportLocation(c.site).reportLineNumber) << c.what;
  EXPECT_EQ(outcome.location.codeAddress, reportLocation(c.site).codeAddress) << c.what;
  EXPECT_FALSE(rig.files.exists("GRID1.NDX")) << c.what;
  EXPECT_FALSE(rig.files.exists("GRID1.LSF")) << c.what;
}

// 596524 degrees times 3600 is 2147486400, past the 32-bit limit of 2147483647, and S only makes
// it negative. That case fails at the first extent prompt and needs no further answers, while the
// zero spacing is found after all six. In the last three cases the list runs out at the prompt
// named by the stage.
INSTANTIATE_TEST_SUITE_P(
    Failures, FatalFailureTest,
    ::testing::Values(
        FatalCase{"zero spacing",
                  {"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,0,0", "106,0,0,W", "105,0,0,W",
                   "0,30,0"},
                  failures::kDivisionByZero, ReportSite::kExtentDivision},
        FatalCase{"boundary out of range",
                  {"GRID1", "T", "5", "596524,0,0,S"}, failures::kOverflow,
                  ReportSite::kExtentConversion},
        FatalCase{"input ends at the name", {}, failures::kInputPastEnd, ReportSite::kNamePrompt},
        FatalCase{"input ends at the title", {"GRID1"}, failures::kInputPastEnd,
                  ReportSite::kTitlePrompt},
        FatalCase{"input ends at the code", {"GRID1", "T"}, failures::kInputPastEnd,
                  ReportSite::kCodePrompt}));

// Generation and final close share 7470, so the two writer-failure tests compare the code address
// as well.
TEST(DialogueFlowTest, StagesOfTheReport) {
  EXPECT_EQ(reportLocation(ReportSite::kExtentDivision).reportLineNumber, 610);
  EXPECT_EQ(reportLocation(ReportSite::kNamePrompt).reportLineNumber, 500);
  EXPECT_EQ(reportLocation(ReportSite::kOverwriteQuestion).reportLineNumber, 520);
  EXPECT_EQ(reportLocation(ReportSite::kGeneration).reportLineNumber, 7470);
  EXPECT_EQ(reportLocation(ReportSite::kFinalClose).reportLineNumber, 7470);
}

struct RefusalCase {
  const char* what;
  std::vector<std::string> extent;  // with "Y" to the continue question after a warning
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class GridRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The empty name behind the extent is read only if the refusal leads back to the name prompt, so
// allAnswersRead proves the return. It also lets the run end without a failure.
TEST_P(GridRefusalTest, RefusedGridIsToldAndTheNameAskedAgain) {
  const RefusalCase& c = GetParam();
  DialogueFlowRig rig(with(with({"GRID1", "T", "5"}, c.extent), {""}));
  EXPECT_EQ(rig.run().failure, kNoFailure) << c.what;
  EXPECT_TRUE(rig.con.allAnswersRead()) << c.what;
  const std::vector<std::string> lines = rig.dialogueLines();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], c.message) << c.what;
  EXPECT_LE(c.message.size(), 80U);
  EXPECT_EQ(lines.back(), "ENTER OUTPUT DATA BASE:");
  EXPECT_FALSE(rig.files.exists("GRID1.NDX"));
}

// The spacings of the first two grids divide their ranges, so no warning comes up. The second asks
// for 36000 / 6 + 1 = 6001 parallels and 36000 / 60 + 1 = 601 meridians. In the third each
// latitude limit, 2145600000 seconds, fits 32 bits, but the difference of 4291200000 wraps to
// -3767296. The spacing does not divide that, so a warning comes first and Y is needed to reach
// the refusal.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridRefusalTest,
    ::testing::Values(
        RefusalCase{"point step 0",
                    {"40,0,0,N", "41,0,0,N", "0,30,0", "106,0,0,W", "105,0,0,W", "0,0,3"},
                    "DELTA LONGITUDE IS TOO SMALL TO PLACE THE POINTS OF A PARALLEL"},
        RefusalCase{"too many records",
                    {"0,0,0,N", "10,0,0,N", "0,0,6", "0,0,0,E", "10,0,0,E", "0,0,60"},
                    "GRID NEEDS TOO MANY RECORDS FOR A DATA BASE"},
        RefusalCase{"beyond the arithmetic",
                    {"596000,0,0,S", "596000,0,0,N", "500000,0,0", "0,0,0,E", "0,0,0,E", "1,0,0", "Y"},
                    "GRID BOX IS TOO LARGE FOR THE ARITHMETIC"}));

struct TitleCase {
  std::string answer;
  std::string stored;
};

// title "GRID" -> "GRID            "
void PrintTo(const TitleCase& c, std::ostream* os) {
  *os << "title " << ::testing::PrintToString(c.answer) << " -> "
      << ::testing::PrintToString(c.stored);
}

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

// Answer 1 is the title, and record 1 of the coordinate file holds it, so the comparison includes
// the padding.
TEST_P(TitleTest, TitleIsPaddedOrCutTo16) {
  const TitleCase& c = GetParam();
  std::vector<std::string> answers = example::kTypicalAnswers;
  answers[1] = c.answer;
  DialogueFlowRig rig(answers);
  EXPECT_EQ(rig.run().failure, kNoFailure);
  const std::vector<std::uint8_t> title = rig.coordinateRecord("GRID1.LSF", 1);
  EXPECT_EQ(std::string(title.begin(), title.end()), c.stored);
}

// The 20 letters lose QRST. Quotes keep the leading blanks and the comma of the last title: its 12
// characters are followed by 4 blanks.
INSTANTIATE_TEST_SUITE_P(Titles, TitleTest,
                         ::testing::Values(TitleCase{"GRID", "GRID            "},
                                           TitleCase{"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
                                           TitleCase{"", std::string(16, ' ')},
                                           TitleCase{"\"  two, words\"", "  two, words    "}));

TEST(DialogueFlowTest, EmptyCodeGivesZero) {
  std::vector<std::string> answers = example::kTypicalAnswers;
  answers[2] = "";
  DialogueFlowRig rig(answers);
  EXPECT_EQ(rig.run().failure, kNoFailure);
  const std::vector<std::uint8_t> index = rig.files.contents("GRID1.NDX");
  ASSERT_EQ(index.size(), example::kIndexFileLength);
  // The first 20 bytes are the header, so entry 1 starts at byte 20 and its code covers bytes 28
  // to 31.
  for (std::size_t entry = 1; entry <= 12; ++entry) {
    for (std::size_t b = 8; b < 12; ++b) EXPECT_EQ(index[entry * 20 + b], 0) << entry;
  }
}

TEST(DialogueFlowTest, WriterFailureDuringGenerationCarriesTheWriterStage) {
  DialogueFlowRig rig(example::kTypicalAnswers);
  rig.files.limitWrites("GRID1.LSF", 16 * 20);  // the medium fills inside the meridians
  const RunOutcome outcome = rig.run();
  EXPECT_EQ(outcome.failure, failures::kDiskFull);
  EXPECT_EQ(outcome.location.reportLineNumber, 7470);
  EXPECT_EQ(outcome.location.codeAddress, reportLocation(ReportSite::kGeneration).codeAddress);
  EXPECT_EQ(rig.files.openHandleCount(), 0U);
  // The provisional header stays: 0 segments, 5, last point record 5.
  const std::vector<std::uint8_t> index = rig.files.contents("GRID1.NDX");
  // Guards the slice below, which would run past the end of a shorter file.
  ASSERT_GE(index.size(), 12U);
  EXPECT_THAT(std::vector<std::uint8_t>(index.begin(), index.begin() + 12),
              ElementsAreArray({0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83}));
}

// The stage must be the final close and not generation. Which failure code EIO turns into is left
// open.
TEST(DialogueFlowTest, RefusedCloseInTheFinishStepIsAWriterFailure) {
  DialogueFlowRig rig(example::kTypicalAnswers);
  rig.files.refuseClose("GRID1.LSF", EIO);
  const RunOutcome outcome = rig.run();
  EXPECT_TRUE(outcome.failure.failed());
  EXPECT_EQ(outcome.location.reportLineNumber, 7470);
  EXPECT_EQ(outcome.location.codeAddress, reportLocation(ReportSite::kFinalClose).codeAddress);
}

// Key 3 is Ctrl+C. It arrives behind an unfinished name, and the break must come back in the
// outcome like other failures, which leaves the program's end to endRun.
TEST(DialogueFlowTest, BreakWhileTheNameIsTyped) {
  test_support::TypingConsole typing;
  typing.keyboard.type("GRI");
  typing.keyboard.typeAhead.push_back(3);
  MemoryFileSystem files;
  SegmentWriter database(files);
  EXPECT_EQ(runDialogue(typing.console, files, database).failure, failures::kBreakRequest);
}

// endRun turns the outcome into the program's end.
TEST(EndRunTest, NormalEndPrintsNothingAndGivesZero) {
  test_support::AnsweringConsole rig({});
  EXPECT_EQ(endRun(rig.console, RunOutcome{}), kExitNormal);
  EXPECT_TRUE(rig.lines().empty());
}

TEST(EndRunTest, FailureGivesTheReportAndItsNumber) {
  test_support::AnsweringConsole rig({});
  const int status = endRun(rig.console, RunOutcome{failures::kDivisionByZero,
                                                    reportLocation(ReportSite::kExtentDivision)});
  EXPECT_EQ(status, 11);
  EXPECT_THAT(rig.lines(),
              Contains(HasSubstr("Division by zero in line 610 of module TALVIK   at address ")));
}

// A break needs no location here, and its status is kExitBreak.
TEST(EndRunTest, BreakGivesTheBreakReportAnd130) {
  test_support::AnsweringConsole rig({});
  EXPECT_EQ(endRun(rig.console, RunOutcome{failures::kBreakRequest, {}}), kExitBreak);
  EXPECT_THAT(rig.lines(), Contains(HasSubstr("*Break*")));
}

}  // namespace
}  // namespace talvik
