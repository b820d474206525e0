#include "console/fatal_report.h"

#include <gtest/gtest.h>

#include "console/console_fakes.h"

namespace talvik {
namespace {

using testing::trimmedRow;

TEST(FailureText, LooksUpTheExactNumberAndClass) {
  struct Case {
    FailureCode code;
    const char* text;
  };
  const Case cases[] = {
      {failures::kDiskFull, "Disk full"},
      {failures::kPathFileAccessError, "Path/File access error"},
      {failures::kDiskMediaError, "Disk-media error"},
      {failure(69), "Communication-buffer overflow"},
      {failure(2), "Syntax error"},
      {failure(255), "Unprintable error"},
      {failure(8), "Unprintable error"},
      {failure(12), "Unprintable error"},
      {failure(3), "Unprintable error"},
      {FailureCode(6, MessageClass::kConsoleMessage), "Unprintable error"},
      {FailureCode(0, MessageClass::kConsoleMessage), "Redo from start"},
      {failures::kBreakRequest, "*Break*"},
      {FailureCode(0, MessageClass::kSevere), "String space corrupt"},
      {FailureCode(5, MessageClass::kSevere), "Error in EXE file"},
      {FailureCode(7, MessageClass::kSevere), "Out of stack space"},
      {FailureCode(6, MessageClass::kSevere), "Unprintable error"},
      {FailureCode(2, MessageClass::kStartUp), "Out of memory"},
      {FailureCode(2, MessageClass::kSevere), "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText(c.code), c.text) << c.code.value();
}

class FatalReportTest : public ::testing::Test, protected testing::ConsoleRig {
 protected:
  explicit FatalReportTest(bool interactive = false) : ConsoleRig(interactive) {}
};

class InteractiveFatalReportTest : public FatalReportTest {
 protected:
  InteractiveFatalReportTest() : FatalReportTest(true) {
    keyboard.type("zz");         // pressed before the key prompt: discarded
    keyboard.later = {'k', 'm'};  // the operator's answer to the prompt
  }
};

constexpr const char* kDiskFullReport =
    "Disk full in line 7470 of module TALVIK   at address 1A2B:3C4D";

TEST_F(FatalReportTest, RedirectedReportHasNoKeyWait) {
  EXPECT_EQ(reportFatalFailure(console, failures::kDiskFull, {7470, 0x1A2B3C4D}), 61);
  EXPECT_EQ(trimmedRow(console, 1), "");
  EXPECT_EQ(trimmedRow(console, 2), kDiskFullReport);
  EXPECT_EQ(trimmedRow(console, 3), "");
  EXPECT_EQ(console.screen().row(), 3);
  EXPECT_EQ(keyboard.keysRead, 0);
  EXPECT_EQ(display.row(2).substr(0, 62), kDiskFullReport);
}

TEST_F(FatalReportTest, ReportStartsOnTheLineAfterTheCursor) {
  console.printItem("ENTER SEGMENT CODE: 5", PrintSeparator::kJoin);
  reportFatalFailure(console, failures::kOverflow, {610, 0x00ab00cd});
  EXPECT_EQ(trimmedRow(console, 1), "ENTER SEGMENT CODE: 5");
  EXPECT_EQ(trimmedRow(console, 2), "Overflow in line 610 of module TALVIK   at address 00AB:00CD");
}

TEST_F(FatalReportTest, LocationOnlyForFailuresAndSevereFailures) {
  struct Case {
    FailureCode code;
    const char* line;
    int status;
  };
  const Case cases[] = {
      {FailureCode(7, MessageClass::kSevere),
       "Out of stack space in line 0 of module TALVIK   at address 0000:0001", 7},
      {FailureCode(0, MessageClass::kSevere),
       "String space corrupt in line 0 of module TALVIK   at address 0000:0001", 1},
      {FailureCode(2, MessageClass::kStartUp), "Out of memory", 2},
      {failure(8), "Unprintable error in line 0 of module TALVIK   at address 0000:0001", 8},
  };
  for (const Case& c : cases) {
    console.clearScreen();
    EXPECT_EQ(reportFatalFailure(console, c.code, {0, 1}), c.status);
    EXPECT_EQ(trimmedRow(console, 2), c.line);
  }
}

TEST_F(FatalReportTest, NormalEndPrintsNothingAndWaitsForNothing) {
  console.printItem("DONE", PrintSeparator::kJoin);
  EXPECT_EQ(endProgram(console, kNoFailure), kExitNormal);
  EXPECT_EQ(trimmedRow(console, 1), "DONE");
  EXPECT_EQ(console.screen().column(), 5);
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(InteractiveFatalReportTest, ReportThenKeyPromptAndOneKey) {
  EXPECT_EQ(reportFatalFailure(console, failures::kDiskFull, {7470, 0x1A2B3C4D}), 61);
  EXPECT_EQ(trimmedRow(console, 2), kDiskFullReport);
  EXPECT_EQ(trimmedRow(console, 3), "");
  EXPECT_EQ(trimmedRow(console, 4), "Hit any key to return to system");
  EXPECT_EQ(console.screen().row(), 5);
  EXPECT_EQ(keyboard.keysRead, 1);
  EXPECT_EQ(keyboard.later.size(), 1u);  // the 'k' answered the prompt
  EXPECT_TRUE(keyboard.typeAhead.empty());
}

TEST_F(InteractiveFatalReportTest, StartUpFailureHasNoKeyPrompt) {
  EXPECT_EQ(reportFatalFailure(console, FailureCode(2, MessageClass::kStartUp), {}), 2);
  EXPECT_EQ(trimmedRow(console, 4), "");
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(InteractiveFatalReportTest, BreakFollowsTheTypedTextDirectly) {
  keyboard.typeAhead.clear();
  keyboard.type("GRID\x03");
  keyboard.type("zz");  // typed after Ctrl-C: discarded by the break report
  std::vector<AnswerField> values;
  constexpr std::array kOneText{FieldKind::kText};
  Console editing(ConsoleDevices{display, keyboard, nullptr, true});
  ASSERT_EQ(editing.promptAndRead("ENTER OUTPUT DATA BASE: ", false, kOneText, values),
            failures::kBreakRequest);
  EXPECT_EQ(reportBreak(editing), kExitBreak);
  EXPECT_EQ(trimmedRow(editing, 1), "ENTER OUTPUT DATA BASE: GRID*Break*");
  EXPECT_EQ(trimmedRow(editing, 2), "Hit any key to return to system");
  EXPECT_EQ(editing.screen().row(), 3);
  EXPECT_EQ(keyboard.keysRead, 6);  // GRID, Ctrl-C and the key after the prompt
}

TEST_F(FatalReportTest, RedirectedBreakEndsWithStatus130WithoutKeyWait) {
  EXPECT_EQ(reportBreak(console), kExitBreak);
  EXPECT_EQ(trimmedRow(console, 1), "*Break*");
  EXPECT_EQ(keyboard.discards, 1);
  EXPECT_EQ(keyboard.keysRead, 0);
}

}  // namespace
}  // namespace talvik
