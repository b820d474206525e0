// The built program on redirected input: answers line by line from a file,
// the transcript in a file, the data base in the working directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dialogue/example_data_base.h"
#include "tests/e2e/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

// Each line gets its newline, the last too, so a final "" becomes an empty line: {"NODIR/GRID1",
// ""} gives "NODIR/GRID1\n\n", an empty name after the refused one.
std::string answers(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(RedirectedRunTest, TypicalRunWritesTheExampleDataBase) {
  TempDir dir;
  const ProgramRun run = runProgram(dir, readText(TALVIK_EXAMPLES_DIR "/grid1.txt"));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.output;

  EXPECT_THAT(dir.contents("GRID1.NDX"), ElementsAreArray(example::indexFile()));
  const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");
  ASSERT_EQ(coordinates.size(), example::kCoordinateFileLength);
  // Record numbers count from 1 and a record is 16 bytes, so record 3 is bytes 32 to 47.
  for (const auto& [record, bytes] : example::listedCoordinateRecords()) {
    const auto from = coordinates.begin() + (record - 1) * 16;
    EXPECT_THAT(std::vector<std::uint8_t>(from, from + 16), ElementsAreArray(bytes)) << record;
  }
  // Every corner and point record holds the degrees of its arc-seconds.
  const auto points = example::coordinateArcSeconds();
  ASSERT_EQ(points.size(), 82U);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Record 1 is not a point: points[0] belongs to record 2, at byte (0 + 1) * 16 = 16, and the
    // last of the 82 to record 83.
    const std::uint8_t* record = coordinates.data() + (i + 1) * 16;
    // Compared without tolerance: 144000 arc-seconds must give exactly 144000 / 3600.0 = 40. The
    // second value of the pair is in the last eight bytes.
    EXPECT_EQ(example::mbfDoubleValue(record), points[i].first / 3600.0) << "record " << i + 2;
    EXPECT_EQ(example::mbfDoubleValue(record + 8), points[i].second / 3600.0)
        << "record " << i + 2;
  }

  const std::vector<std::string> lines = linesOf(run.output);
  // The fixed indices and end() - 9 below need enough lines, so a short transcript stops the test
  // here.
  ASSERT_GE(lines.size(), 20U);
  EXPECT_EQ(lines[5], std::string(28, ' ') + "  T  A  L  V  I  K");
  EXPECT_EQ(lines[11], std::string(22, ' ') + "Latitude/longitude graticule builder");
  // Counted from the end, so the number of start-up lines before the nine prompts does not matter.
  const std::vector<std::string> dialogue(lines.end() - 9, lines.end());
  EXPECT_THAT(dialogue, ElementsAreArray({
                            "ENTER OUTPUT DATA BASE: GRID1",
                            "ENTER TITLE FOR OUTPUT DATA BASE: GRID1",
                            "ENTER CODE FOR OUTPUT SEGMENTS: 5",
                            "ENTER SOUTHERN BOUNDARY(DD,MM,SS,C): 40,0,0,N",
                            "ENTER NORTHERN BOUNDARY(DD,MM,SS,C): 41,0,0,N",
                            "ENTER DELTA LATITUDE(DD,MM,SS):      0,30,0",
                            "ENTER WESTERN BOUNDARY(DDD,MM,SS,C): 106,0,0,W",
                            "ENTER EASTERN BOUNDARY(DDD,MM,SS,C): 105,0,0,W",
                            "ENTER DELTA LONGITUDE(DDD,MM,SS):    0,30,0",
                        }));
}

TEST(RedirectedRunTest, ZeroSpacingEndsWithDivisionByZeroInLine610) {
  TempDir dir;
  const ProgramRun run = runProgram(
      dir, answers({"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,0,0", "106,0,0,W", "105,0,0,W",
                    "0,30,0"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 11);
  // Any address of two groups of four hexadecimal digits will do; the rest of the report, its line
  // breaks included, must match.
  EXPECT_TRUE(std::regex_search(
      run.output,
      std::regex("\nDivision by zero in line 610 of module TALVIK   at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
      << run.output;
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Hit any key")));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
  EXPECT_FALSE(dir.exists("GRID1.LSF"));
}

// Two answers serve the first two prompts; the prompt for the segment code then finds no input.
TEST(RedirectedRunTest, InputEndingEarlyIsFailure62) {
  TempDir dir;
  const ProgramRun run = runProgram(dir, answers({"GRID1", "T"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 62);
  EXPECT_THAT(run.output, HasSubstr("Input past end of file in line 610 of module TALVIK   at address "));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
}

// The longitude spacing of three arc-seconds is what gets refused. The dialogue then goes back to
// the name, and the tenth answer, an empty one, ends it with status 0.
TEST(RedirectedRunTest, RefusedGridAsksForANewNameAndEndsAtTheEmptyName) {
  TempDir dir;
  const ProgramRun run = runProgram(
      dir,
      answers({"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,30,0", "106,0,0,W", "105,0,0,W",
               "0,0,3", ""}),
      std::chrono::seconds(10));
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitStatus, 0);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2],
            "DELTA LONGITUDE IS TOO SMALL TO PLACE THE POINTS OF A PARALLEL");
  EXPECT_EQ(lines.back(), "ENTER OUTPUT DATA BASE: ");
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
}

// YES does not count as Y, so the index stays and the empty name ends the run. The name grid1
// finds GRID1.NDX, yet the message shows it as typed.
TEST(RedirectedRunTest, ExistingDataBaseIsKeptUnlessYIsAnswered) {
  TempDir dir;
  dir.write("GRID1.NDX", "old index");
  const ProgramRun run = runProgram(dir, answers({"grid1", "YES", ""}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_THAT(linesOf(run.output),
              IsSupersetOf({"A FILE WITH THE NAME OF grid1 ALREADY EXISTS",
                            "DO YOU WANT TO CONTINUE(Y/N)? YES"}));
  EXPECT_EQ(readText(dir.file("GRID1.NDX")), "old index");
  EXPECT_FALSE(dir.exists("GRID1.LSF"));
}

// Status 0 shows that this failure is not fatal: 76 appears only in the message, and the empty
// second answer ends the run.
TEST(RedirectedRunTest, MissingDirectoryGivesTheRetryMessageWith76) {
  TempDir dir;
  const ProgramRun run = runProgram(dir, answers({"NODIR/GRID1", ""}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  // Columns 1-79 for the message, the name prompt from column 80 on.
  const std::string message = "AN ERROR " + std::string(5, ' ') + " 76 " + std::string(10, ' ') +
                              " HAS OCCURRED(SEE ORELAN MANUAL" + "HIT ANY KEY TO RETRY";
  // 9 + 5 + 4 + 10 + 31 + 20 = 79, which leaves one column of 80 for the E of the prompt before
  // the line breaks.
  ASSERT_EQ(message.size(), 79U);
  EXPECT_THAT(run.output, HasSubstr(message + "E\nNTER OUTPUT DATA BASE: "));
}

}  // namespace
}  // namespace talvik::e2e
