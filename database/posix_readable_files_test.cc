#include "database/posix_readable_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/posix_file_system.h"

namespace talvik {
namespace {

namespace fs = std::filesystem;

class PosixReadableFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "talvik-read-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override { fs::remove_all(directory); }
  std::string path(const std::string& name) const { return directory + "/" + name; }

  std::string directory;
  PosixReadableFiles files;
};

TEST_F(PosixReadableFilesTest, ReadsBlocksAtOffsets) {
  std::vector<std::uint8_t> bytes(100'000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  std::ofstream(path("GRID1.LSF"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  OpenedFile opened = files.openForReading(path("GRID1.LSF"));
  ASSERT_EQ(opened.error, 0);
  ASSERT_EQ(opened.file->size(), 100'000U);

  std::vector<std::uint8_t> block(65'536);
  ReadResult got = opened.file->readAt(50'000, block);
  EXPECT_EQ(got.error, 0);
  ASSERT_EQ(got.read, 50'000U);  // short only where the file ends
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 50'000, bytes.begin() + 50'000));
  got = opened.file->readAt(100'000, block);
  EXPECT_EQ(got.read, 0U);
  EXPECT_EQ(got.error, 0);
  got = opened.file->readAt(UINT64_MAX - 10, block);
  EXPECT_EQ(got.read, 0U);
}

// Only regular files are opened, and opening never waits: a named pipe
// without a writer is refused at once.
TEST_F(PosixReadableFilesTest, RefusesWhatIsNoRegularFile) {
  ASSERT_EQ(::mkfifo(path("PIPE.NDX").c_str(), 0600), 0);
  fs::create_directory(path("DIR.NDX"));
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {path("GRID1.NDX"), ENOENT},
      {path("nodir/GRID1.NDX"), ENOENT},
      {path("DIR.NDX"), EISDIR},
      {path("PIPE.NDX"), ENXIO},
      {"/dev/null", ENXIO},
  };
  for (const auto& c : cases) {
    const OpenedFile opened = files.openForReading(c.path);
    EXPECT_EQ(opened.error, c.error) << c.path;
    EXPECT_EQ(opened.file, nullptr) << c.path;
  }
}

// Opening for reading changes nothing: neither the contents nor the
// modification time of the file.
TEST_F(PosixReadableFilesTest, LeavesTheFileAsItWas) {
  std::ofstream(path("GRID1.NDX")) << "twenty bytes of data";
  const auto before = fs::last_write_time(path("GRID1.NDX"));
  {
    OpenedFile opened = files.openForReading(path("GRID1.NDX"));
    ASSERT_EQ(opened.error, 0);
    std::vector<std::uint8_t> block(20);
    EXPECT_EQ(opened.file->readAt(0, block).read, 20U);
  }
  EXPECT_EQ(fs::last_write_time(path("GRID1.NDX")), before);
  EXPECT_EQ(fs::file_size(path("GRID1.NDX")), 20U);
}

// Readers neither take nor wait for the lock a data base writer holds: a
// data base being written is read at once, and one being read can still be
// taken by a writer.
TEST_F(PosixReadableFilesTest, NeitherTakesNorWaitsForTheWritersLock) {
  std::ofstream(path("GRID1.NDX")) << "twenty bytes of data";
  PosixFileSystem writer;
  OpenResult held = writer.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(held.error, 0);
  ASSERT_EQ(writer.lock(held.handle), 0);
  OpenedFile opened = files.openForReading(path("GRID1.NDX"));
  ASSERT_EQ(opened.error, 0);
  std::vector<std::uint8_t> block(20);
  EXPECT_EQ(opened.file->readAt(0, block).read, 20U);
  ASSERT_EQ(writer.close(held.handle), 0);

  held = writer.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(held.error, 0);
  EXPECT_EQ(writer.testLock(held.handle), 0);  // the reader, still open, holds none
  EXPECT_EQ(writer.lock(held.handle), 0);
  EXPECT_EQ(writer.close(held.handle), 0);
}

}  // namespace
}  // namespace talvik
