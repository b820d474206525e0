// The built program and the files of its data base: another run holding
// them, links in place of a new file, files it may only read, and what a
// failed open leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expected_retry_message.h"
#include "tests/support/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::HasSubstr;

// The typical run's answers, with the answer to the overwrite question
// after the name when `overwrite` is set.
std::string typicalAnswers(bool overwrite) {
  std::string answers = readText(TALVIK_EXAMPLES_DIR "/grid1.txt");
  if (overwrite) answers.insert(answers.find('\n') + 1, "Y\n");
  return answers;
}

std::string fatalReport(const std::string& text) {
  return "\n" + text + " in line 7470 of module TALVIK   at address ";
}

// What another run holds while it writes a data base: an open-file lock on
// the whole file, taken without waiting. Released when the object goes.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// A complete data base GRID1 written by a first run.
void writeDataBase(const TempDir& dir) {
  const RunResult first = runProgram({.workingDir = dir.path(), .input = typicalAnswers(false)});
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  ASSERT_EQ(dir.contents("GRID1.NDX").size(), 260U);
}

// A second run on a data base that another run is writing: at the existence
// test the retry message with 70 and a new name; when only the coordinate
// file is held (the existence test passes), the fatal report with 70. The
// held data base is not touched either way.
TEST(DataBaseFilesTest, DataBaseHeldByAnotherRunIsPermissionDenied) {
  TempDir dir;
  writeDataBase(dir);
  const std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
  const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");
  {
    HeldLock other(dir.file("GRID1.NDX"));
    ASSERT_TRUE(other.held());
    const RunResult run = runProgram(
        {.workingDir = dir.path(), .input = "GRID1\n\n", .deadline = std::chrono::seconds(10)});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr(example::retryMessage(70) + "E\nNTER OUTPUT DATA BASE: "));
  }
  {
    HeldLock other(dir.file("GRID1.LSF"));
    ASSERT_TRUE(other.held());
    const RunResult run = runProgram({.workingDir = dir.path(), .input = typicalAnswers(true)});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 70) << run.output;
    EXPECT_THAT(run.output, HasSubstr(fatalReport("Permission denied")));
  }
  EXPECT_EQ(dir.contents("GRID1.NDX"), index);
  EXPECT_EQ(dir.contents("GRID1.LSF"), coordinates);

  // Once the other run has let go, the data base is written again.
  const RunResult run = runProgram({.workingDir = dir.path(), .input = typicalAnswers(true)});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(dir.contents("GRID1.NDX"), index);
}

// Two runs of the program on one data base: while the first is writing it
// (held still by SIGSTOP once both its files are there), the second gets the
// retry message with 70 at the existence test and writes nothing.
TEST(DataBaseFilesTest, SecondRunOnADataBaseBeingWrittenIsRetried) {
  TempDir dir;
  // 1,690,000 coordinate records: seconds of writing.
  StartedRun first({.workingDir = dir.path(),
                    .input = "GRID1\nLARGE\n5\n40,0,0,N\n41,0,0,N\n0,0,10\n106,0,0,W\n105,0,0,W\n"
                             "0,0,10\n"});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (first.running() && !dir.exists("GRID1.LSF") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(dir.exists("GRID1.LSF"));
  ASSERT_TRUE(first.stop());
  const std::size_t written = dir.contents("GRID1.LSF").size();

  const RunResult second = runProgram(
      {.workingDir = dir.path(), .input = "GRID1\n\n", .deadline = std::chrono::seconds(10)});
  ASSERT_FALSE(second.timedOut);
  EXPECT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_THAT(second.output, HasSubstr(example::retryMessage(70) + "E\nNTER OUTPUT DATA BASE: "));
  EXPECT_EQ(dir.contents("GRID1.LSF").size(), written);
}

// A dangling link in place of the index file is not followed: the run ends
// with 75 and nothing is created where the link points, nor beside it.
TEST(DataBaseFilesTest, DanglingLinkInPlaceOfTheIndexFileIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::filesystem::create_symlink("elsewhere/created", dir.file("GRID1.NDX"));
  const RunResult run = runProgram({.workingDir = dir.path(), .input = typicalAnswers(false)});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 75) << run.output;
  EXPECT_THAT(run.output, HasSubstr(fatalReport("Path/File access error")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/created")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("GRID1.NDX")));
  EXPECT_FALSE(dir.exists("GRID1.LSF"));
}

// An existing data base whose coordinate file its user may only read (the
// index file writable) is refused with 75 before anything is written: the
// index header is not set back to 0 segments.
TEST(DataBaseFilesTest, ReadOnlyCoordinateFileLeavesTheDataBaseIntact) {
  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  constexpr unsigned kNobody = 65534;
  TempDir dir;
  writeDataBase(dir);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.file("GRID1.NDX").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.file("GRID1.LSF").c_str(), 0444), 0);
  const std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
  const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");

  const RunResult run =
      runProgram({.workingDir = dir.path(), .input = typicalAnswers(true), .asUser = kNobody});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 75) << run.output;
  EXPECT_THAT(run.output, HasSubstr("A FILE WITH THE NAME OF GRID1 ALREADY EXISTS"));
  EXPECT_THAT(run.output, HasSubstr(fatalReport("Path/File access error")));
  EXPECT_EQ(dir.contents("GRID1.NDX"), index);
  EXPECT_EQ(dir.contents("GRID1.LSF"), coordinates);
}

// When the coordinate file cannot be opened, the index file that the failed
// open created is not left behind; an index file that was there stays.
TEST(DataBaseFilesTest, FailedOpenLeavesNoEmptyIndexFileBehind) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("GRID1.LSF").c_str(), 0700), 0);
  const RunResult run = runProgram({.workingDir = dir.path(), .input = typicalAnswers(false)});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 75) << run.output;
  EXPECT_THAT(run.output, HasSubstr(fatalReport("Path/File access error")));
  EXPECT_FALSE(dir.exists("GRID1.NDX"));

  dir.write("GRID1.NDX", "");
  const RunResult again = runProgram({.workingDir = dir.path(), .input = typicalAnswers(true)});
  EXPECT_EQ(again.exitStatus, 75) << again.output;
  EXPECT_TRUE(dir.exists("GRID1.NDX"));
}

// Everything the end of a run needs is opened with the files: under any
// limit of open files, a run either writes the whole data base and ends
// with 0, or fails at the open with 75 and leaves no file of it behind; it
// never reports a failure for a data base it has written. The limits run at
// once, each in a folder of its own.
TEST(DataBaseFilesTest, LimitOfOpenFilesFailsBeforeTheDataBaseOrNotAtAll) {
#ifdef TALVIK_SANITIZED
  // The sanitizers' runtime in the program needs descriptors of its own (it
  // tests memory through a pipe) and reports false faults when it has none.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  TempDir reference;
  auto referenceRun = std::async(std::launch::async, [&] {
    return runProgram({.workingDir = reference.path(), .input = typicalAnswers(false)});
  });
  constexpr int kFewest = 4, kMost = 14;
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::future<RunResult>> runs;
  for (int limit = kFewest; limit <= kMost; ++limit) {
    dirs.push_back(std::make_unique<TempDir>());
    const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
    runs.push_back(std::async(std::launch::async, [&dir = *dirs.back(), nofile] {
      return runProgram({.program = "/usr/bin/prlimit",
                         .arguments = {nofile, "--", TALVIK_PROGRAM},
                         .workingDir = dir.path(),
                         .input = typicalAnswers(false)});
    }));
  }
  ASSERT_EQ(referenceRun.get().exitStatus, 0);
  bool failed = false;
  bool succeeded = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("--nofile=" + std::to_string(kFewest + static_cast<int>(i)));
    const RunResult run = runs[i].get();
    const TempDir& dir = *dirs[i];
    ASSERT_FALSE(run.timedOut);
    if (run.exitStatus == 127) continue;  // too few even to load the program's libraries
    if (run.exitStatus == 0) {
      succeeded = true;
      EXPECT_EQ(dir.contents("GRID1.NDX"), reference.contents("GRID1.NDX"));
      EXPECT_EQ(dir.contents("GRID1.LSF"), reference.contents("GRID1.LSF"));
      continue;
    }
    failed = true;
    EXPECT_FALSE(succeeded) << "a larger limit succeeded already";
    EXPECT_EQ(run.exitStatus, 75) << run.output;
    EXPECT_THAT(run.output, HasSubstr(fatalReport("Path/File access error")));
    EXPECT_FALSE(dir.exists("GRID1.NDX"));
    EXPECT_FALSE(dir.exists("GRID1.LSF"));
  }
  EXPECT_TRUE(failed) << "no limit was tight enough to refuse the run";
  EXPECT_TRUE(succeeded) << "no limit was large enough for the run";
}

}  // namespace
}  // namespace talvik::e2e
