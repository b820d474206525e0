/*
 * Checks the texts looked up for failures and the ways the program ends: after a fatal failure,
 * after a break and normally. The lookup tests call failureText directly. The others run
 * reportFatalFailure, reportBreak or endProgram on a console with a fake display and a scripted
 * keyboard, then compare the returned exit status, the screen rows, the cursor and the number of
 * keys read. Rows count from 1, and a fatal report begins one row below the cursor, so on a fresh
 * screen it stands on row 2.
 */
#include "console/fatal_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using test_support::trimmedRow;

struct TextCase {
  int number;
  const char* text;
};

// Every text of the failure table, as the operator sees it.
constexpr TextCase kFailureTexts[] = {
    {2, "Syntax error"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
};

// Numbers of constructs this system does not have: their texts may or may
// not be carried.
constexpr int kForeignNumbers[] = {3, 4, 19, 20, 39, 50, 56};

// Every failure number from 1 to 255 shows its text, or "Unprintable error"
// when the table has none for it.
TEST(FailureText, EveryFailureNumberShowsItsText) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end. Number 0 is checked in LooksUpTheExactNumberAndClass.
  for (int n = 1; n <= 255; ++n) {
    if (std::find(std::begin(kForeignNumbers), std::end(kForeignNumbers), n) !=
        std::end(kForeignNumbers)) {
      continue;
    }
    // A number without an entry falls back to the default text: 61 finds "Disk full", while 8
    // reaches the end of the table and expects "Unprintable error".
    const auto entry = std::find_if(std::begin(kFailureTexts), std::end(kFailureTexts),
                                    [n](const TextCase& c) { return c.number == n; });
    const char* expected = entry != std::end(kFailureTexts) ? entry->text : "Unprintable error";
    EXPECT_EQ(failureText(failure(static_cast<std::uint8_t>(n))), expected) << "failure " << n;
  }
}

// The class selects the text as much as the number does: 7 is the key prompt as a console message
// but "Out of stack space" as a severe failure. The spaces at the ends of the fragments count,
// because the report line reads as these pieces set side by side: " in ", "line ", the number, "
// of ", "module ".
TEST(FailureText, FixedMessagesAndSevereAndStartUpFailures) {
  struct Case {
    MessageClass cls;
    int number;
    const char* text;
  };
  const Case cases[] = {
      {MessageClass::kConsoleMessage, 0, "Redo from start"},
      {MessageClass::kConsoleMessage, 7, "Hit any key to return to system"},
      {MessageClass::kConsoleMessage, 8, " in "},
      {MessageClass::kConsoleMessage, 9, " of "},
      {MessageClass::kConsoleMessage, 10, "line "},
      {MessageClass::kConsoleMessage, 11, "module "},
      {MessageClass::kConsoleMessage, 12, " at address "},
      {MessageClass::kConsoleMessage, 13, "*Break*"},
      {MessageClass::kSevere, 0, "String space corrupt"},
      {MessageClass::kSevere, 5, "Error in EXE file"},
      {MessageClass::kSevere, 7, "Out of stack space"},
      {MessageClass::kStartUp, 2, "Out of memory"},
  };
  for (const Case& c : cases) {
    const FailureCode code(static_cast<std::uint8_t>(c.number), c.cls);
    EXPECT_EQ(failureText(code), c.text) << code.value();
  }
}

// The exact (number, class) pair counts: a number with a text in one class
// has none in another.
TEST(FailureText, LooksUpTheExactNumberAndClass) {
  struct Case {
    FailureCode code;
    const char* text;
  };
  // Each unprintable pair with a nonzero number, apart from 8 and 12, borrows a number that has a
  // text in another class. For example, 6 is "Overflow" as a plain failure, yet has no text as a
  // console message or a severe failure.
  const Case cases[] = {
      {failures::kDiskFull, "Disk full"},
      {failures::kBreakRequest, "*Break*"},
      {failure(8), "Unprintable error"},
      {failure(12), "Unprintable error"},
      {FailureCode(6, MessageClass::kConsoleMessage), "Unprintable error"},
      {FailureCode(61, MessageClass::kConsoleMessage), "Unprintable error"},
      {FailureCode(6, MessageClass::kSevere), "Unprintable error"},
      {FailureCode(2, MessageClass::kSevere), "Unprintable error"},
      {FailureCode(7, MessageClass::kStartUp), "Unprintable error"},
      {FailureCode(0, MessageClass::kFailure), "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText(c.code), c.text) << c.code.value();
}

// GoogleTest builds a new fixture for every test, so screen contents and key counts start afresh.
// Test bodies are subclasses of the fixture, which is why they can use the protected members of
// ConsoleRig.
class FatalReportTest : public ::testing::Test, protected test_support::ConsoleRig {
 protected:
  explicit FatalReportTest(bool interactive = false) : ConsoleRig(interactive) {}
};

class InteractiveFatalReportTest : public FatalReportTest {
 protected:
  // The keys differ so that a test can tell which one answered the prompt. If "zz" were not
  // discarded, a 'z' would end the wait and both later keys would remain; 'm' is there to show
  // that just one key is taken.
  InteractiveFatalReportTest() : FatalReportTest(true) {
    keyboard.type("zz");         // pressed before the key prompt: discarded
    keyboard.later = {'k', 'm'};  // the operator's answer to the prompt
  }
};

// The address is printed as two halves of four hexadecimal digits, so 0x1A2B3C4D becomes
// 1A2B:3C4D.
constexpr const char* kDiskFullReport =
    "Disk full in line 7470 of module TALVIK   at address 1A2B:3C4D";

TEST_F(FatalReportTest, RedirectedReportHasNoKeyWait) {
  EXPECT_EQ(reportFatalFailure(console, failures::kDiskFull, {7470, 0x1A2B3C4D}), 61);
  EXPECT_EQ(trimmedRow(console, 1), "");
  EXPECT_EQ(trimmedRow(console, 2), kDiskFullReport);
  EXPECT_EQ(trimmedRow(console, 3), "");
  // Row 3 means one line break after the report and no prompt below it.
  EXPECT_EQ(console.screen().row(), 3);
  EXPECT_EQ(keyboard.keysRead, 0);
  // The report is 62 characters long; the rest of the display row is cut off before comparing.
  // This checks what reached the display, not just the console's own screen.
  EXPECT_EQ(display.row(2).substr(0, 62), kDiskFullReport);
}

TEST_F(FatalReportTest, ReportStartsOnTheLineAfterTheCursor) {
  // kJoin leaves the cursor behind the text on row 1, so the report has to break the line itself
  // before printing.
  console.printItem("ENTER SEGMENT CODE: 5", PrintSeparator::kJoin);
  // Small halves keep their leading zeros and the digits are upper case: 0x00ab00cd prints as
  // 00AB:00CD.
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
  // The status is normally the failure number, but severe failure 0 gives 1, since 0 is the status
  // of a normal end. A start-up failure prints its text without line, module or address.
  const Case cases[] = {
      {FailureCode(7, MessageClass::kSevere),
       "Out of stack space in line 0 of module TALVIK   at address 0000:0001", 7},
      {FailureCode(0, MessageClass::kSevere),
       "String space corrupt in line 0 of module TALVIK   at address 0000:0001", 1},
      {FailureCode(2, MessageClass::kStartUp), "Out of memory", 2},
      {failure(8), "Unprintable error in line 0 of module TALVIK   at address 0000:0001", 8},
  };
  for (const Case& c : cases) {
    // Clearing puts the cursor back on row 1, so each report lands on row 2.
    console.clearScreen();
    EXPECT_EQ(reportFatalFailure(console, c.code, {0, 1}), c.status);
    EXPECT_EQ(trimmedRow(console, 2), c.line);
  }
}

TEST_F(FatalReportTest, NormalEndPrintsNothingAndWaitsForNothing) {
  console.printItem("DONE", PrintSeparator::kJoin);
  EXPECT_EQ(endProgram(console, kNoFailure), kExitNormal);
  EXPECT_EQ(trimmedRow(console, 1), "DONE");
  // Column 5 is just behind the four letters of "DONE", which shows that not even a line break was
  // printed.
  EXPECT_EQ(console.screen().column(), 5);
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(InteractiveFatalReportTest, ReportThenKeyPromptAndOneKey) {
  EXPECT_EQ(reportFatalFailure(console, failures::kDiskFull, {7470, 0x1A2B3C4D}), 61);
  EXPECT_EQ(trimmedRow(console, 2), kDiskFullReport);
  EXPECT_EQ(trimmedRow(console, 3), "");
  EXPECT_EQ(trimmedRow(console, 4), "Hit any key to return to system");
  EXPECT_EQ(console.screen().row(), 5);
  // The discarded "zz" does not count as read; the one key is the answer to the prompt.
  EXPECT_EQ(keyboard.keysRead, 1);
  EXPECT_EQ(keyboard.later.size(), 1u);  // the 'k' answered the prompt
  EXPECT_TRUE(keyboard.typeAhead.empty());
}

TEST_F(InteractiveFatalReportTest, StartUpFailureHasNoKeyPrompt) {
  EXPECT_EQ(reportFatalFailure(console, FailureCode(2, MessageClass::kStartUp), {}), 2);
  // Row 4 is where the prompt stands after other fatal failures.
  EXPECT_EQ(trimmedRow(console, 4), "");
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(InteractiveFatalReportTest, BreakFollowsTheTypedTextDirectly) {
  // Drops the "zz" typed by the fixture, which would otherwise become the first letters of the
  // answer.
  keyboard.typeAhead.clear();
  keyboard.type("GRID\x03");
  keyboard.type("zz");  // typed after Ctrl-C: discarded by the break report
  std::vector<AnswerField> values;
  constexpr std::array kOneText{FieldKind::kText};
  // This console has no redirected input, so promptAndRead takes the answer from the scripted
  // keyboard through the line editor.
  Console editing(ConsoleDevices{display, keyboard, nullptr, true});
  ASSERT_EQ(editing.promptAndRead("ENTER OUTPUT DATA BASE: ", false, kOneText, values),
            failures::kBreakRequest);
  EXPECT_EQ(reportBreak(editing), kExitBreak);
  // Ctrl-C leaves the cursor behind the last typed character, so "*Break*" joins "GRID" without a
  // space. The prompt follows on the next row, with no blank row between as there is after a fatal
  // report.
  EXPECT_EQ(trimmedRow(editing, 1), "ENTER OUTPUT DATA BASE: GRID*Break*");
  EXPECT_EQ(trimmedRow(editing, 2), "Hit any key to return to system");
  EXPECT_EQ(editing.screen().row(), 3);
  EXPECT_EQ(keyboard.keysRead, 6);  // GRID, Ctrl-C and the key after the prompt
}

TEST_F(FatalReportTest, RedirectedBreakEndsWithStatus130WithoutKeyWait) {
  EXPECT_EQ(reportBreak(console), kExitBreak);
  EXPECT_EQ(trimmedRow(console, 1), "*Break*");
  // The type-ahead is discarded once even though there is no key wait.
  EXPECT_EQ(keyboard.discards, 1);
  EXPECT_EQ(keyboard.keysRead, 0);
}

}  // namespace
}  // namespace talvik
