#include "database/files/posix_file_system.h"

#include <fcntl.h>
#include <signal.h>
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
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "database/files/file_errors.h"
#include "tests/support/temp_dir.h"

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;


// A temporary directory of this test alone, removed afterwards.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return directory + "/" + name; }

  static Bytes read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  const test_support::TempDir temporary;
  const std::string directory = temporary.path();
  PosixFileSystem files;
};

// The descriptor of this process open on `file`, -1 when there is none.
int descriptorOn(const std::string& file) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    if (fs::read_symlink(entry.path(), failed) == fs::path(file)) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

TEST_F(PosixFileSystemTest, TellsMissingFileFromMissingDirectory) {
  EXPECT_EQ(files.open(path("GRID1.NDX"), OpenAccess::kReadOnly).error, ENOENT);
  EXPECT_EQ(files.open(path("nodir/GRID1.NDX"), OpenAccess::kReadOnly).error, ENOTDIR);
  EXPECT_EQ(files.createExclusive(path("nodir/GRID1.NDX")).error, ENOTDIR);
  write(path("PLAIN"), {});
  EXPECT_EQ(files.open(path("PLAIN/GRID1.NDX"), OpenAccess::kReadOnly).error, ENOTDIR);
}

// Only regular files are data base files; a named pipe is refused at once
// instead of waiting for its other end.
TEST_F(PosixFileSystemTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(path("PIPE.NDX").c_str(), 0600), 0);
  fs::create_directory(path("DIR.NDX"));
  for (OpenAccess access : {OpenAccess::kReadOnly, OpenAccess::kWriteOnly, OpenAccess::kReadWrite}) {
    EXPECT_EQ(files.open(path("PIPE.NDX"), access).error, ENXIO);
  }
  EXPECT_EQ(files.open(path("DIR.NDX"), OpenAccess::kReadOnly).error, EISDIR);
  EXPECT_EQ(failureFromErrno(FileOperation::kExistenceTest, ENXIO), failures::kDeviceUnavailable);
  EXPECT_EQ(failureFromErrno(FileOperation::kExistenceTest, EISDIR), failures::kPathFileAccessError);

  // A regular file opened this way blocks as usual.
  write(path("GRID1.NDX"), Bytes{1, 2, 3});
  const OpenedWritable opened = files.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(opened.error, 0);
  const int descriptor = descriptorOn(path("GRID1.NDX"));
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(opened.file->close(), 0);
}

TEST_F(PosixFileSystemTest, CreatesWithOrdinaryModeUnderTheUmask) {
  const mode_t previous = ::umask(027);
  const OpenedWritable created = files.createExclusive(path("NEW.NDX"));
  ::umask(previous);
  ASSERT_EQ(created.error, 0);
  const Bytes data{7};
  EXPECT_EQ(created.file->writeAt(0, data).written, 1u);  // open for writing
  EXPECT_EQ(created.file->close(), 0);
  struct stat status {};
  ASSERT_EQ(::stat(path("NEW.NDX").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(status.st_size, 1);
}

// An exclusive creation takes no name that is there already, and follows no
// link: a dangling one does not create its target.
TEST_F(PosixFileSystemTest, CreateExclusiveNeverTakesANameNorFollowsALink) {
  write(path("OLD"), Bytes(10, 0xEE));
  fs::create_directory(path("elsewhere"));
  fs::create_symlink("elsewhere/created", path("DANGLING"));
  fs::create_symlink("OLD", path("LINK"));
  for (const char* name : {"OLD", "DANGLING", "LINK"}) {
    EXPECT_EQ(files.createExclusive(path(name)).error, EEXIST) << name;
  }
  // Nor does an open to write: a link is refused, dangling or not; reading
  // may follow one.
  for (const OpenAccess access : {OpenAccess::kReadWrite, OpenAccess::kWriteOnly}) {
    for (const char* name : {"DANGLING", "LINK"}) {
      EXPECT_EQ(files.open(path(name), access).error, ELOOP) << name;
    }
  }
  EXPECT_EQ(files.open(path("LINK"), OpenAccess::kReadOnly).error, 0);
  EXPECT_FALSE(fs::exists(path("elsewhere/created")));
  EXPECT_EQ(read(path("OLD")), Bytes(10, 0xEE));
}

TEST_F(PosixFileSystemTest, OpensWithoutShorteningAndWritesInPlace) {
  write(path("OLD"), Bytes(10, 0xEE));
  const OpenedWritable opened = files.open(path("OLD"), OpenAccess::kReadWrite);
  ASSERT_EQ(opened.error, 0);
  const Bytes patch{1, 2};
  EXPECT_EQ(opened.file->writeAt(4, patch).written, 2u);
  EXPECT_EQ(opened.file->writeAt(10, patch).written, 2u);
  EXPECT_EQ(opened.file->close(), 0);
  EXPECT_EQ(read(path("OLD")), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2}));
}

TEST_F(PosixFileSystemTest, ReadOnlyHandleRefusesWritesWithEbadf) {
  write(path("RO"), {});
  const OpenedWritable opened = files.open(path("RO"), OpenAccess::kReadOnly);
  ASSERT_EQ(opened.error, 0);
  const Bytes data{1};
  const WriteResult result = opened.file->writeAt(0, data);
  EXPECT_EQ(result.error, EBADF);
  EXPECT_EQ(failureFromErrno(FileOperation::kWrite, result.error), failures::kPathFileAccessError);
  EXPECT_EQ(opened.file->close(), 0);
  EXPECT_EQ(opened.file->writeAt(0, data).error, EBADF);  // closed
  EXPECT_EQ(opened.file->close(), EBADF);
}

// Locks belong to the open file, so a second open in this same process plays
// another run; a reader's test sees the lock without taking one.
TEST_F(PosixFileSystemTest, LockIsExclusiveNeverWaitsAndEndsWithTheClose) {
  write(path("A"), {});
  const auto first = files.open(path("A"), OpenAccess::kReadWrite).file;
  const auto second = files.open(path("A"), OpenAccess::kWriteOnly).file;
  const auto reader = files.open(path("A"), OpenAccess::kReadOnly).file;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(first->lock(), 0);
  EXPECT_EQ(second->lock(), EWOULDBLOCK);
  EXPECT_EQ(reader->testLock(), EWOULDBLOCK);
  EXPECT_EQ(failureFromErrno(FileOperation::kLock, EWOULDBLOCK), failures::kPermissionDenied);
  EXPECT_EQ(first->close(), 0);
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(second->lock(), 0);

  // Another process's record lock (fcntl, lockf) is a conflict as well.
  EXPECT_EQ(second->close(), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(path("A").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i) {
    seen = reader->testLock() == EWOULDBLOCK;
    if (!seen) ::usleep(10'000);
  }
  EXPECT_TRUE(seen);
  const auto third = files.open(path("A"), OpenAccess::kReadWrite).file;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->lock(), EWOULDBLOCK);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(third->lock(), 0);
}

// A file that its holder removed before this open got the lock is lost to
// whoever writes it, so the lock counts as held.
// A file removed, or replaced by another of its name, between the open and
// the lock (or before the lock is taken again) is refused, and its lock let
// go: its writer would fill a file that no reader finds.
TEST_F(PosixFileSystemTest, LockOnARemovedOrReplacedFileIsRefused) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    write(path("A"), {});
    const auto file = files.open(path("A"), OpenAccess::kReadWrite).file;
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->lock(), 0);
    ASSERT_EQ(::unlink(path("A").c_str()), 0);
    if (replaced) write(path("A"), {1, 2, 3});
    EXPECT_EQ(file->lock(), EWOULDBLOCK);
    ::unlink(path("A").c_str());
  }
}

// The probe of a writer's lock: nobody, a writer, no such file.
TEST_F(PosixFileSystemTest, TestWriterLockTellsWhetherAWriterHoldsTheFile) {
  write(path("A"), {1});
  EXPECT_EQ(testWriterLock(files, path("A")), 0);
  const auto writer = files.open(path("A"), OpenAccess::kReadWrite).file;
  ASSERT_EQ(writer->lock(), 0);
  EXPECT_EQ(testWriterLock(files, path("A")), EWOULDBLOCK);
  EXPECT_EQ(testWriterLock(files, path("B")), ENOENT);
  EXPECT_EQ(read(path("A")), Bytes{1});
}

TEST_F(PosixFileSystemTest, TruncateCutsAndExtends) {
  write(path("A"), {1, 2, 3, 4});
  const auto file = files.open(path("A"), OpenAccess::kReadWrite).file;
  ASSERT_EQ(file->truncate(2), 0);
  EXPECT_EQ(read(path("A")), (Bytes{1, 2}));
  ASSERT_EQ(file->truncate(3), 0);
  EXPECT_EQ(read(path("A")), (Bytes{1, 2, 0}));
  const auto reading = files.open(path("A"), OpenAccess::kReadOnly).file;
  EXPECT_NE(reading->truncate(0), 0);
}

TEST_F(PosixFileSystemTest, RemoveIfEmptyTakesOnlyTheEmptyFileItOpened) {
  write(path("EMPTY"), {});
  write(path("FULL"), Bytes{1});
  write(path("MOVED"), {});
  const auto empty = files.open(path("EMPTY"), OpenAccess::kReadWrite).file;
  const auto full = files.open(path("FULL"), OpenAccess::kReadWrite).file;
  const auto moved = files.open(path("MOVED"), OpenAccess::kReadWrite).file;
  ASSERT_TRUE(empty && full && moved);
  fs::rename(path("MOVED"), path("ELSEWHERE"));
  write(path("MOVED"), {});  // another file under the name it was opened by
  EXPECT_EQ(full->removeIfEmpty(), ENOTEMPTY);
  EXPECT_EQ(moved->removeIfEmpty(), ESTALE);
  EXPECT_EQ(empty->removeIfEmpty(), 0);
  EXPECT_FALSE(fs::exists(path("EMPTY")));
  EXPECT_TRUE(fs::exists(path("MOVED")));
  EXPECT_EQ(read(path("FULL")), Bytes{1});
}

TEST_F(PosixFileSystemTest, SynchronisesFilesAndTheirDirectory) {
  const OpenedWritable created = files.createExclusive(path("A"));
  ASSERT_EQ(created.error, 0);
  const Bytes data{1, 2, 3};
  EXPECT_EQ(created.file->writeAt(0, data).written, 3u);
  EXPECT_EQ(created.file->sync(), 0);
  const OpenedDirectory folder = files.openDirectoryOf(path("A"));
  ASSERT_EQ(folder.error, 0);
  EXPECT_EQ(folder.directory->sync(), 0);
  EXPECT_EQ(files.openDirectoryOf(path("nodir/A")).error, ENOENT);
}

// The readable side.
class PosixReadableFilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return directory + "/" + name; }

  const test_support::TempDir temporary;
  const std::string directory = temporary.path();
  PosixFileSystem files;
};

TEST_F(PosixReadableFilesTest, ReadsBlocksAtOffsets) {
  std::vector<std::uint8_t> bytes(100'000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  std::ofstream(path("GRID1.LSF"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  OpenedReadable opened = files.openForReading(path("GRID1.LSF"));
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
    const OpenedReadable opened = files.openForReading(c.path);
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
    OpenedReadable opened = files.openForReading(path("GRID1.NDX"));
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
  OpenedWritable held = writer.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(held.error, 0);
  ASSERT_EQ(held.file->lock(), 0);
  OpenedReadable opened = files.openForReading(path("GRID1.NDX"));
  ASSERT_EQ(opened.error, 0);
  std::vector<std::uint8_t> block(20);
  EXPECT_EQ(opened.file->readAt(0, block).read, 20U);
  ASSERT_EQ(held.file->close(), 0);

  held = writer.open(path("GRID1.NDX"), OpenAccess::kReadWrite);
  ASSERT_EQ(held.error, 0);
  EXPECT_EQ(held.file->testLock(), 0);  // the reader, still open, holds none
  EXPECT_EQ(held.file->lock(), 0);
  EXPECT_EQ(held.file->close(), 0);
}

}  // namespace
}  // namespace talvik
