// The dialogue's name step: the existence test of the index file, the
// overwrite question and the retry message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/dialogue_flow_rig.h"
#include "tests/support/expected_retry_message.h"

namespace talvik {
namespace {

using ::testing::ElementsAreArray;
using test_support::DialogueFlowRig;
using test_support::kNamePrompt;
using test_support::typicalAfterName;
using test_support::with;

// An existing data base GRID1 (its index file 300 bytes of 0xFF), entered
// in lower case.
struct OverwriteCase {
  std::string answer;
  bool overwrites;
};

// answer "y" -> overwrites
void PrintTo(const OverwriteCase& c, std::ostream* os) {
  *os << "answer " << ::testing::PrintToString(c.answer)
      << (c.overwrites ? " -> overwrites" : " -> name prompt");
}

class OverwriteQuestionTest : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteQuestionTest, OnlyYProceeds) {
  const OverwriteCase& c = GetParam();
  std::vector<std::string> answers = {"grid1", c.answer};
  answers = with(answers, c.overwrites ? typicalAfterName() : std::vector<std::string>{""});
  DialogueFlowRig rig(answers);
  rig.files.addFile("GRID1.NDX", std::vector<std::uint8_t>(300, 0xFF));
  EXPECT_EQ(rig.run().failure, kNoFailure);
  EXPECT_TRUE(rig.con.allAnswersRead());
  EXPECT_EQ(rig.files.openHandleCount(), 0U);
  const std::vector<std::string> lines = rig.dialogueLines();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines[1], "A FILE WITH THE NAME OF grid1 ALREADY EXISTS");
  EXPECT_EQ(lines[2], test_support::withoutTrailingBlanks("DO YOU WANT TO CONTINUE(Y/N)? " + c.answer));
  const std::vector<std::uint8_t> index = rig.files.contents("GRID1.NDX");
  ASSERT_EQ(index.size(), 300U);  // written over in place, never shortened
  if (c.overwrites) {
    const std::vector<std::uint8_t> expected = example::indexFile();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), index.begin()));
    EXPECT_EQ(index[260], 0xFF);
  } else {
    EXPECT_EQ(index, std::vector<std::uint8_t>(300, 0xFF));
    EXPECT_EQ(lines[3], "ENTER OUTPUT DATA BASE:");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteQuestionTest,
                         ::testing::Values(OverwriteCase{"y", true}, OverwriteCase{"Y", true},
                                           OverwriteCase{"N", false}, OverwriteCase{"n", false},
                                           OverwriteCase{"", false}, OverwriteCase{"YES", false},
                                           OverwriteCase{"X", false}));

TEST(DialogueFlowTest, AfterNoANewNameGoesStraightToTheTitle) {
  DialogueFlowRig rig(with({"OLD", "N"}, example::kTypicalAnswers));
  rig.files.addFile("OLD.NDX", {1, 2, 3});
  EXPECT_EQ(rig.run().failure, kNoFailure);
  const std::vector<std::string> lines = rig.dialogueLines();
  EXPECT_EQ(lines[3], kNamePrompt + "GRID1");
  EXPECT_EQ(lines[4], "ENTER TITLE FOR OUTPUT DATA BASE: GRID1");
  EXPECT_THAT(rig.files.contents("GRID1.NDX"), ElementsAreArray(example::indexFile()));
  EXPECT_EQ(rig.files.contents("OLD.NDX"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// The name is typed in code page 437 ("caf\x82" is café) and names its
// files in the locale's character set; the name rules count the characters
// typed, so eight letters beyond ASCII are a name in UTF-8 too.
TEST(DialogueFlowTest, TheFilesAreNamedInTheLocalesCharset) {
  struct Case {
    std::string typed;
    LocaleCharset charset;
    std::string file;  // without extension
  } const cases[] = {
      {"caf\x82", LocaleCharset::kUtf8, "CAF\xC3\xA9"},
      {"caf\x82", LocaleCharset::kBytes, "CAF\x82"},
      {std::string(8, '\x82'), LocaleCharset::kUtf8,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"maps/\x82t\x82", LocaleCharset::kUtf8, "maps/\xC3\xA9T\xC3\xA9"},
  };
  for (const Case& c : cases) {
    DialogueFlowRig rig(with({c.typed}, typicalAfterName()));
    if (c.file.starts_with("maps/")) rig.files.addDirectory("maps");
    EXPECT_EQ(rig.run(c.charset).failure, kNoFailure) << c.file;
    EXPECT_EQ(rig.dialogueLines()[0], kNamePrompt + c.typed);
    EXPECT_THAT(rig.files.contents(c.file + ".NDX"), ElementsAreArray(example::indexFile()))
        << c.file;
    EXPECT_TRUE(rig.files.exists(c.file + ".LSF")) << c.file;
  }
  // An existing data base is found by the same name, and named as typed.
  DialogueFlowRig rig(with({"caf\x82", "N", ""}, {}));
  rig.files.addFile("CAF\xC3\xA9.NDX", {1, 2, 3});
  EXPECT_EQ(rig.run(LocaleCharset::kUtf8).failure, kNoFailure);
  EXPECT_EQ(rig.dialogueLines()[1], "A FILE WITH THE NAME OF caf\x82 ALREADY EXISTS");
}

TEST(DialogueFlowTest, OnlyTheIndexFileIsTested) {
  DialogueFlowRig rig(example::kTypicalAnswers);
  rig.files.addFile("GRID1.LSF", std::vector<std::uint8_t>(16, 0xEE));
  EXPECT_EQ(rig.run().failure, kNoFailure);
  EXPECT_EQ(rig.dialogueLines()[1], "ENTER TITLE FOR OUTPUT DATA BASE: GRID1");
  EXPECT_EQ(rig.files.contents("GRID1.LSF").size(), example::kCoordinateFileLength);
}

// The retry message: "AN ERROR " in columns 1-9, the number in 15-18, the
// rest in 29-79, and the name prompt from column 80 on.
std::string retryRow(int code) { return example::retryMessage(code) + "E"; }

struct RetryCase {
  const char* what;
  std::string name;
  int code;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.what; }

class RetryMessageTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryMessageTest, ShowsTheCodeAndAsksForANewNameOnTheSameLine) {
  const RetryCase& c = GetParam();
  DialogueFlowRig rig({c.name, ""});
  rig.con.keyboard.type("x");  // the key that is hit to retry
  EXPECT_EQ(rig.run().failure, kNoFailure) << c.what;
  EXPECT_TRUE(rig.con.allAnswersRead());
  EXPECT_EQ(rig.con.keyboard.keysRead, 1);
  const std::vector<std::string> lines = rig.dialogueLines();
  ASSERT_EQ(lines.size(), 3U) << c.what;
  EXPECT_EQ(lines[0], kNamePrompt + c.name);
  EXPECT_EQ(lines[1], retryRow(c.code)) << c.what;
  EXPECT_EQ(lines[1].size(), 80U);
  EXPECT_EQ(lines[2], "NTER OUTPUT DATA BASE:");
  EXPECT_EQ(rig.files.openHandleCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RetryMessageTest,
    ::testing::Values(RetryCase{"missing directory", "NODIR/GRID1", 76},
                      RetryCase{"nine letters", "ABCDEFGHI", 64},
                      RetryCase{"a dot", "GRID.1", 64},
                      RetryCase{"a refused character", "GR*D", 64}));

TEST(DialogueFlowTest, RefusedAccessAtTheExistenceTestIsRetried) {
  DialogueFlowRig rig({"GRID1", ""});
  rig.con.keyboard.type("x");
  rig.files.addFile("GRID1.NDX");
  rig.files.refuseOpen("GRID1.NDX", OpenAccess::kReadOnly, EACCES);
  EXPECT_EQ(rig.run().failure, kNoFailure);
  EXPECT_EQ(rig.dialogueLines()[1], retryRow(75));
}

// A data base that another run is writing (it holds the lock) is a shared
// file at the existence test: the retry message with 70 and a new name. The
// test takes no lock of its own.
TEST(DialogueFlowTest, DataBaseLockedByAnotherRunIsRetriedAtTheExistenceTest) {
  DialogueFlowRig rig({"GRID1", ""});
  rig.con.keyboard.type("x");
  rig.files.addFile("GRID1.NDX", std::vector<std::uint8_t>(40, 0xEE));
  ASSERT_EQ(rig.files.holdLock("GRID1.NDX"), 0);
  EXPECT_EQ(rig.run().failure, kNoFailure);
  EXPECT_EQ(rig.dialogueLines()[1], retryRow(70));
  EXPECT_EQ(rig.files.openHandleCount(), 1U);  // the other run's
  EXPECT_EQ(rig.files.contents("GRID1.NDX"), std::vector<std::uint8_t>(40, 0xEE));
}

// A lock taken only after the existence test (here on the coordinate file,
// which the test does not look at) ends the run with the fatal report.
TEST(DialogueFlowTest, LockMetOnlyAtTheOpenIsAFatalWriterFailure) {
  DialogueFlowRig rig(example::kTypicalAnswers);
  rig.files.addFile("GRID1.LSF", std::vector<std::uint8_t>(32, 0xDD));
  ASSERT_EQ(rig.files.holdLock("GRID1.LSF"), 0);
  const RunOutcome outcome = rig.run();
  EXPECT_EQ(outcome.failure, failures::kPermissionDenied);
  EXPECT_EQ(outcome.location.reportLineNumber, 7470);
  EXPECT_FALSE(rig.files.exists("GRID1.NDX"));  // made by the failed open, removed again
  EXPECT_EQ(rig.files.contents("GRID1.LSF"), std::vector<std::uint8_t>(32, 0xDD));
}

}  // namespace
}  // namespace talvik
