#include "database/segments/segment_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "database/files/file_errors.h"
#include "database/files/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::string kTitle = "GRID1           ";
const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};

// The writer over the real file system, in a temporary directory of this
// test alone, removed afterwards.
class PosixSegmentWriterTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return temporary.file(name); }

  Bytes read(const std::string& name) const { return temporary.contents(name); }
  void write(const std::string& name, const Bytes& bytes) const {
    temporary.write(name, std::string(bytes.begin(), bytes.end()));
  }

  const test_support::TempDir temporary;
  PosixFileSystem files;
};


TEST_F(PosixSegmentWriterTest, WriterCreatesANewDataBase) {
  SegmentWriter database(files);
  ASSERT_EQ(database.openDatabase(path("grid1")), kNoFailure);
  ASSERT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  EXPECT_EQ(read("GRID1.NDX"), (Bytes{0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83,
                                            0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read("GRID1.LSF").size(), 80u);
}

TEST_F(PosixSegmentWriterTest, WriterKeepsTheTailsOfALongerDataBase) {
  write("GRID1.NDX", Bytes(60, 0xEE));
  write("GRID1.LSF", Bytes(130, 0xDD));
  SegmentWriter database(files);
  ASSERT_EQ(database.openDatabase(path("grid1")), kNoFailure);
  ASSERT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  const Bytes index = read("GRID1.NDX");
  const Bytes coordinates = read("GRID1.LSF");
  ASSERT_EQ(index.size(), 60u);
  ASSERT_EQ(coordinates.size(), 130u);
  EXPECT_EQ(Bytes(index.begin() + 20, index.end()), Bytes(40, 0xEE));
  EXPECT_EQ(Bytes(coordinates.begin() + 80, coordinates.end()), Bytes(50, 0xDD));
  EXPECT_EQ(index[7], 0x83);
}

// A link to nothing in place of a new data base file is refused; nothing is
// created where it points. A link to an existing file is that file.
// A link where either file should be, dangling or to a file, is refused
// with 75 and written through by nothing; an index file this open made is
// removed again.
TEST_F(PosixSegmentWriterTest, WriterRefusesEveryLinkInPlaceOfAFile) {
  fs::create_directory(path("elsewhere"));
  write("elsewhere/old", Bytes(40, 0xEE));
  SegmentWriter database(files);
  for (const char* file : {"GRID1.NDX", "GRID1.LSF"}) {
    for (const char* target : {"elsewhere/created", "elsewhere/old"}) {
      SCOPED_TRACE(std::string(file) + " -> " + target);
      fs::create_symlink(target, path(file));
      EXPECT_EQ(database.openDatabase(path("grid1")), failures::kPathFileAccessError);
      EXPECT_FALSE(database.isOpen());
      EXPECT_FALSE(fs::exists(path("elsewhere/created")));
      EXPECT_EQ(read("elsewhere/old"), Bytes(40, 0xEE));
      fs::remove(path(file));
      EXPECT_FALSE(fs::exists(path("GRID1.NDX")));
      EXPECT_FALSE(fs::exists(path("GRID1.LSF")));
    }
  }
}

// When the coordinate file cannot be opened, an index file that this open
// created goes again; one that was there before stays, even when empty.
TEST_F(PosixSegmentWriterTest, WriterRemovesTheIndexFileItCreatedWhenTheOpenFails) {
  fs::create_directory(path("GRID1.LSF"));
  ASSERT_EQ(::mkfifo(path("GRID2.LSF").c_str(), 0600), 0);
  SegmentWriter database(files);
  EXPECT_EQ(database.openDatabase(path("grid1")), failures::kPathFileAccessError);
  EXPECT_EQ(database.openDatabase(path("grid2")), failures::kDeviceUnavailable);
  EXPECT_FALSE(fs::exists(path("GRID1.NDX")));
  EXPECT_FALSE(fs::exists(path("GRID2.NDX")));
  EXPECT_FALSE(database.isOpen());

  write("GRID1.NDX", {});
  EXPECT_EQ(database.openDatabase(path("grid1")), failures::kPathFileAccessError);
  EXPECT_TRUE(fs::exists(path("GRID1.NDX")));
}

TEST_F(PosixSegmentWriterTest, WriterReportsMissingDirectory) {
  SegmentWriter database(files);
  EXPECT_EQ(database.openDatabase(path("nodir/grid1")), failures::kPathNotFound);
  EXPECT_FALSE(database.isOpen());
}

std::size_t openDescriptorCount() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A file size limit makes the platform store only part of a record. The
// limit is set in a child process so that it stays out of other tests.
TEST_F(PosixSegmentWriterTest, ShortWriteFailsDiskFullAndClosesTheFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit {40, 40};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    SegmentWriter database(files);
    const std::size_t before = openDescriptorCount();
    if (database.openDatabase(path("grid1")).failed()) ::_exit(11);
    // Coordinate record 3 (bytes 32-47) meets the limit after 8 bytes.
    if (database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners) != failures::kDiskFull) ::_exit(12);
    // Only the index file is left, and the directory opened with the files.
    if (openDescriptorCount() != before + 2) ::_exit(13);
    if (database.closeDatabase().failed()) ::_exit(14);
    if (openDescriptorCount() != before) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("GRID1.NDX").size(), 20u);
  EXPECT_EQ(read("GRID1.LSF").size(), 40u);
}

}  // namespace
}  // namespace talvik
