// The built program on redirected input: answers line by line from a file,
// the transcript in a file, the data base in the working directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/example_data_base.h"
#include "tests/support/expected_retry_message.h"
#include "tests/support/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

std::string answers(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(RedirectedRunTest, TypicalRunWritesTheExampleDataBase) {
  TempDir dir;
  const RunResult run =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.output;

  EXPECT_THAT(dir.contents("GRID1.NDX"), ElementsAreArray(example::indexFile()));
  const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");
  ASSERT_EQ(coordinates.size(), example::kCoordinateFileLength);
  for (const auto& [record, bytes] : example::listedCoordinateRecords()) {
    const auto from = coordinates.begin() + (record - 1) * 16;
    EXPECT_THAT(std::vector<std::uint8_t>(from, from + 16), ElementsAreArray(bytes)) << record;
  }
  // Every corner and point record holds the degrees of its arc-seconds.
  const auto points = example::coordinateArcSeconds();
  ASSERT_EQ(points.size(), 82U);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint8_t* record = coordinates.data() + (i + 1) * 16;
    EXPECT_EQ(example::mbfDoubleValue(record), points[i].first / 3600.0) << "record " << i + 2;
    EXPECT_EQ(example::mbfDoubleValue(record + 8), points[i].second / 3600.0)
        << "record " << i + 2;
  }

  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_GE(lines.size(), 20U);
  // The start-up lines with their trailing blanks, which only a transcript shows.
  const std::string at29(28, ' ');
  EXPECT_EQ(lines[5], at29 + "  T  A  L  V  I  K");
  EXPECT_EQ(lines[7], at29 + "    Version 1.00       ");
  EXPECT_EQ(lines[9], at29 + "     TR 52-417 ");
  EXPECT_EQ(lines[11], std::string(22, ' ') + "Latitude/longitude graticule builder");
  EXPECT_EQ(lines[12], at29 + " for segment data bases");
  EXPECT_EQ(lines[15], at29 + "     DISCLAIMER          ");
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
  const RunResult run =
      runProgram({.workingDir = dir.path(),
                  .input = answers({"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,0,0", "106,0,0,W",
                                    "105,0,0,W", "0,30,0"})});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 11);
  EXPECT_TRUE(std::regex_search(
      run.output,
      std::regex("\nDivision by zero in line 610 of module TALVIK   at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
      << run.output;
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Hit any key")));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
  EXPECT_FALSE(dir.exists("GRID1.LSF"));
}

// A file that reaches the process's file size limit is a full medium: the
// fatal report with 61, not an end by SIGXFSZ. The limit is the end of
// coordinate record 64, so the next write starts at the limit (which is what
// raises SIGXFSZ); the transcript stays below it.
TEST(RedirectedRunTest, FileSizeLimitIsDiskFull) {
  TempDir dir;
  const RunResult run = runProgram({.workingDir = dir.path(),
                                    .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt"),
                                    .fileSizeLimit = 1024});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 61) << run.output;
  EXPECT_THAT(run.output, HasSubstr("\nDisk full in line 7470 of module TALVIK   at address "));
  EXPECT_EQ(dir.contents("GRID1.LSF").size(), 1024U);
  // The run stopped before the final header rewrite: 0 segments, last record 5.
  const std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
  ASSERT_GE(index.size(), 12U);
  EXPECT_THAT(std::vector<std::uint8_t>(index.begin(), index.begin() + 12),
              ElementsAreArray({0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83}));
}

// A coordinate file planted as a link, while the index file is absent (so
// that no question warns of it), is refused with 75 before anything is
// written: the file it names keeps its bytes, the link stays a link, and no
// index file is left behind.
TEST(RedirectedRunTest, APlantedLinkIsNeverWrittenThrough) {
  TempDir dir;
  dir.write("OTHER", "not a data base");
  ASSERT_EQ(::symlink("OTHER", dir.file("GRID1.LSF").c_str()), 0);
  const RunResult run =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 75) << run.output;
  EXPECT_THAT(run.output, HasSubstr("\nPath/File access error in line 7470 of module TALVIK "));
  const std::vector<std::uint8_t> other = dir.contents("OTHER");
  EXPECT_EQ(std::string(other.begin(), other.end()), "not a data base");
  struct stat status {};
  ASSERT_EQ(::lstat(dir.file("GRID1.LSF").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
}

// A transcript that cannot be written is said once on standard error; an
// otherwise normal end is then status 1, a failure keeps its number, and the
// data base is written as ever.
TEST(RedirectedRunTest, RefusedStandardOutputIsSaidOnceAndNeverASuccess) {
  struct Case {
    const char* name;
    std::string input;
    int status;
    bool writesTheExample;
  } const cases[] = {
      {"data base written", readText(TALVIK_EXAMPLES_DIR "/grid1.txt"), 1, true},
      {"empty name", "\n", 1, false},
      {"input ends early", "GRID1\nT\n", 62, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const RunResult run =
        runProgram({.workingDir = dir.path(), .input = c.input, .standardOutput = "/dev/full"});
    ASSERT_FALSE(run.timedOut) << c.name;
    EXPECT_EQ(run.exitStatus, c.status) << c.name;
    EXPECT_EQ(run.output, "talvik: standard output: No space left on device\n") << c.name;
    if (c.writesTheExample) {
      EXPECT_THAT(dir.contents("GRID1.NDX"), ElementsAreArray(example::indexFile())) << c.name;
      EXPECT_EQ(dir.contents("GRID1.LSF").size(), example::kCoordinateFileLength) << c.name;
    }
  }
}

// Arguments never start the dialogue: the answers given are left unread
// and no file is written.
TEST(RedirectedRunTest, HelpAndVersionEndAtOnceAndOtherArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output;
  } const cases[] = {
      {{"--help"}, 0, "Usage: talvik [--help | --version]\n"},
      {{"-h"}, 0, "Usage: talvik [--help | --version]\n"},
      {{"--version"}, 0, "talvik 1.0\n"},
      {{"GRID1"}, 2, "talvik: unexpected argument GRID1 (the dialogue takes no arguments; "},
      {{"--version", "-x"}, 2, "talvik: unexpected argument -x "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const RunResult run = runProgram({.arguments = c.arguments,
                                      .workingDir = dir.path(),
                                      .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
    ASSERT_FALSE(run.timedOut) << c.arguments[0];
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments[0];
    EXPECT_THAT(run.output, ::testing::StartsWith(c.output));
    EXPECT_EQ(run.output.find("ENTER"), std::string::npos) << run.output;
    EXPECT_FALSE(dir.exists("GRID1.NDX"));
  }
}

TEST(RedirectedRunTest, InputEndingEarlyIsFailure62) {
  TempDir dir;
  const RunResult run = runProgram({.workingDir = dir.path(), .input = answers({"GRID1", "T"})});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 62);
  EXPECT_THAT(run.output, HasSubstr("Input past end of file in line 610 of module TALVIK   at address "));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
}

TEST(RedirectedRunTest, RefusedGridAsksForANewNameAndEndsAtTheEmptyName) {
  TempDir dir;
  const RunResult run =
      runProgram({.workingDir = dir.path(),
                  .input = answers({"GRID1", "T", "5", "40,0,0,N", "41,0,0,N", "0,30,0",
                                    "106,0,0,W", "105,0,0,W", "0,0,3", ""}),
                  .deadline = std::chrono::seconds(10)});
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitStatus, 0);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2],
            "DELTA LONGITUDE IS TOO SMALL TO PLACE THE POINTS OF A PARALLEL");
  EXPECT_EQ(lines.back(), "ENTER OUTPUT DATA BASE: ");
  EXPECT_FALSE(dir.exists("GRID1.NDX"));
}

TEST(RedirectedRunTest, ExistingDataBaseIsKeptUnlessYIsAnswered) {
  TempDir dir;
  dir.write("GRID1.NDX", "old index");
  const RunResult run =
      runProgram({.workingDir = dir.path(), .input = answers({"grid1", "YES", ""})});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_THAT(linesOf(run.output),
              IsSupersetOf({"A FILE WITH THE NAME OF grid1 ALREADY EXISTS",
                            "DO YOU WANT TO CONTINUE(Y/N)? YES"}));
  EXPECT_EQ(readText(dir.file("GRID1.NDX")), "old index");
  EXPECT_FALSE(dir.exists("GRID1.LSF"));
}

// A refused existence test shows its failure number in the retry message
// (columns 1-79) and the name prompt follows from column 80; nothing waits on
// an index "file" that is a named pipe.
TEST(RedirectedRunTest, RefusedExistenceTestGivesTheRetryMessage) {
  const struct {
    const char* name;
    int code;
  } kCases[] = {
      {"NODIR/GRID1", 76},  // a directory of the path is missing
      {"PIPE", 68},         // PIPE.NDX is a named pipe
      {"DIR", 75},          // DIR.NDX is a directory
  };
  for (const auto& c : kCases) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("PIPE.NDX").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("DIR.NDX").c_str(), 0700), 0);
    const RunResult run = runProgram({.workingDir = dir.path(),
                                      .input = answers({c.name, ""}),
                                      .deadline = std::chrono::seconds(10)});
    ASSERT_FALSE(run.timedOut) << c.name;
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    const std::string message = example::retryMessage(c.code);
    ASSERT_EQ(message.size(), 79U);
    EXPECT_THAT(run.output, HasSubstr(message + "E\nNTER OUTPUT DATA BASE: ")) << c.name;
  }
}

}  // namespace
}  // namespace talvik::e2e
