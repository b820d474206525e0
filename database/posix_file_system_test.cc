/*
 * Runs the file layer on real files in a temporary directory, first by direct calls and then
 * underneath the data base writer. The direct tests check errno values, file modes and writes in
 * place; the writer tests open a data base, write its headers, close it and compare the files.
 * Contents are prepared and read back through standard streams, so the checks do not rely on the
 * layer under test. The last test runs the writer in a child process and learns the outcome from
 * its exit code.
 */
#include "database/posix_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/file_errors.h"
#include "database/segment_database.h"

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::string kTitle = "GRID1           ";
const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};

// A temporary directory of this test alone, removed afterwards.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X in place, so it needs the string's own writable buffer. A fatal
  // failure here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "talvik-db-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override { fs::remove_all(directory); }

  std::string path(const std::string& name) const { return directory + "/" + name; }

  // A file that cannot be opened reads as empty, so a missing file shows up as a wrong size or
  // content.
  static Bytes read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Replaces earlier contents. The stream closes on return, so the bytes are in the file before
  // the layer opens it.
  static void write(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string directory;
  PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, TellsMissingFileFromMissingDirectory) {
  EXPECT_EQ(files.open(path("GRID1.NDX"), OpenAccess::kReadOnly).error, ENOENT);
  EXPECT_EQ(files.open(path("nodir/GRID1.NDX"), OpenAccess::kReadOnly).error, ENOTDIR);
  EXPECT_EQ(files.create(path("nodir/GRID1.NDX")), ENOTDIR);
  // With a plain file in the place of the directory, the platform's open reports ENOTDIR by
  // itself; the layer translates only ENOENT.
  write(path("PLAIN"), {});
  EXPECT_EQ(files.open(path("PLAIN/GRID1.NDX"), OpenAccess::kReadOnly).error, ENOTDIR);
}

// Only regular files are data base files; a named pipe is refused at once
// instead of waiting for its other end.
TEST_F(PosixFileSystemTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(path("PIPE.NDX").c_str(), 0600), 0);
  fs::create_directory(path("DIR.NDX"));
  // The same ENXIO arises in two ways. Without a reader, the non-blocking write-only open fails
  // with it; the other two opens succeed on Linux and are refused by the check of the file's kind.
  for (OpenAccess access : {OpenAccess::kReadOnly, OpenAccess::kWriteOnly, OpenAccess::kReadWrite}) {
    EXPECT_EQ(files.open(path("PIPE.NDX"), access).error, ENXIO);
  }
  EXPECT_EQ(files.open(path("DIR.NDX"), OpenAccess::kReadOnly).error, EISDIR);
  EXPECT_EQ(failureFromErrno(FileOperation::kExistenceTest, ENXIO), failures::kDeviceUnavailable);
  EXPECT_EQ(failureFromErrno(FileOperation::kExistenceTest, EISDIR), failures::kPathFileAccessError);

  // A regular file opened this way blocks as usual.
  write(path("GRID1.NDX"), Bytes{1, 2, 3});
  const OpenResult opened = files.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(opened.error, 0);
  // O_NONBLOCK serves the open alone and must be cleared once the file has proved regular.
  EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(files.close(opened.handle), 0);
}

TEST_F(PosixFileSystemTest, CreatesWithOrdinaryModeUnderTheUmask) {
  // 0666 without the bits of 027 leaves 0640. The umask belongs to the whole process, so it is put
  // back before any assertion that could end the test early.
  const mode_t previous = ::umask(027);
  EXPECT_EQ(files.create(path("NEW.NDX")), 0);
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat(path("NEW.NDX").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(status.st_size, 0);
}

TEST_F(PosixFileSystemTest, OpensWithoutShorteningAndWritesInPlace) {
  write(path("OLD"), Bytes(10, 0xEE));
  EXPECT_EQ(files.create(path("OLD")), 0);  // an existing file is left as it is
  const OpenResult opened = files.open(path("OLD"), OpenAccess::kReadWrite);
  ASSERT_EQ(opened.error, 0);
  const Bytes patch{1, 2};
  EXPECT_EQ(files.writeAt(opened.handle, 4, patch).written, 2u);
  // Offset 10 is the end of the file, so this write lengthens it to 12 bytes, while the one at 4
  // replaces two bytes.
  EXPECT_EQ(files.writeAt(opened.handle, 10, patch).written, 2u);
  EXPECT_EQ(files.close(opened.handle), 0);
  EXPECT_EQ(read(path("OLD")), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2}));
}

TEST_F(PosixFileSystemTest, ReadOnlyHandleRefusesWritesWithEbadf) {
  write(path("RO"), {});
  const OpenResult opened = files.open(path("RO"), OpenAccess::kReadOnly);
  ASSERT_EQ(opened.error, 0);
  const Bytes data{1};
  const WriteResult result = files.writeAt(opened.handle, 0, data);
  // The open itself succeeds; the refusal comes from pwrite on a descriptor without write access.
  EXPECT_EQ(result.error, EBADF);
  EXPECT_EQ(failureFromErrno(FileOperation::kWrite, result.error), failures::kPathFileAccessError);
  EXPECT_EQ(files.close(opened.handle), 0);
}

TEST_F(PosixFileSystemTest, WriterCreatesANewDataBase) {
  SegmentDatabase database(files);
  ASSERT_EQ(database.openDatabase(path("grid1")), kNoFailure);
  ASSERT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  // The name grid1 becomes GRID1 with two extensions. The index header is 20 bytes: 0.0, then 5.0
  // twice as 00 00 20 83, then eight zero bytes.
  EXPECT_EQ(read(path("GRID1.NDX")), (Bytes{0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83,
                                            0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read(path("GRID1.LSF")).size(), 80u);
}

TEST_F(PosixFileSystemTest, WriterKeepsTheTailsOfALongerDataBase) {
  // Both files are longer than their headers of 20 and 80 bytes, which leaves tails of 40 and 50.
  // The different filler bytes would reveal a write to the wrong file.
  write(path("GRID1.NDX"), Bytes(60, 0xEE));
  write(path("GRID1.LSF"), Bytes(130, 0xDD));
  SegmentDatabase database(files);
  ASSERT_EQ(database.openDatabase(path("grid1")), kNoFailure);
  ASSERT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  const Bytes index = read(path("GRID1.NDX"));
  const Bytes coordinates = read(path("GRID1.LSF"));
  ASSERT_EQ(index.size(), 60u);
  ASSERT_EQ(coordinates.size(), 130u);
  EXPECT_EQ(Bytes(index.begin() + 20, index.end()), Bytes(40, 0xEE));
  EXPECT_EQ(Bytes(coordinates.begin() + 80, coordinates.end()), Bytes(50, 0xDD));
  // Byte 7 is E of the first 5.0; it shows that the header was written over the filler.
  EXPECT_EQ(index[7], 0x83);
}

TEST_F(PosixFileSystemTest, WriterReportsMissingDirectory) {
  SegmentDatabase database(files);
  EXPECT_EQ(database.openDatabase(path("nodir/grid1")), failures::kPathNotFound);
  EXPECT_FALSE(database.isOpen());
}

// Counts the entries of /proc/self/fd. The descriptor that lists the directory is counted too, so
// only differences between two calls mean anything.
std::size_t openDescriptorCount() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A file size limit makes the platform store only part of a record. The
// limit is set in a child process so that it stays out of other tests.
TEST_F(PosixFileSystemTest, ShortWriteFailsDiskFullAndClosesTheFile) {
  // Expectations that fail in the child would not reach the parent, so each step has its own exit
  // code. _exit also skips the fixture's TearDown, which would remove the directory the parent
  // still reads.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write at the limit returns an error instead of ending the process,
    // and one that crosses it is cut short. The 20 bytes of the index file fit under the limit.
    const struct rlimit limit {40, 40};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    SegmentDatabase database(files);
    const std::size_t before = openDescriptorCount();
    if (database.openDatabase(path("grid1")).failed()) ::_exit(11);
    // Coordinate record 3 (bytes 32-47) meets the limit after 8 bytes.
    if (database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners) != failures::kDiskFull) ::_exit(12);
    if (openDescriptorCount() != before + 1) ::_exit(13);  // only the index file is left
    // Closing must still succeed after the failed write and give back the index file's descriptor.
    if (database.closeDatabase().failed()) ::_exit(14);
    if (openDescriptorCount() != before) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(path("GRID1.NDX")).size(), 20u);
  // Two whole records of 16 bytes and the 8 stored bytes of the third: the partial record stays in
  // the file.
  EXPECT_EQ(read(path("GRID1.LSF")).size(), 40u);
}

}  // namespace
}  // namespace talvik
