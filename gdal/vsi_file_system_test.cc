// The file layer through GDAL's virtual files: both sides over /vsimem/, the
// data base writer through it, and plain paths handed to the POSIX layer
// (talvik's lock, named pipes never waited on).
#include "gdal/vsi_file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "database/segments/segment_writer.h"
#include "grid/graticule.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kDirectory = "/vsimem/vsi_file_system_test";

class VsiFileSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { VSIRmdirRecursive(kDirectory); }
  static std::string path(const std::string& name) { return std::string(kDirectory) + "/" + name; }
  static Bytes contents(const std::string& file) {
    OpenedReadable opened = VsiFileSystem().openForReading(file);
    if (opened.error != 0) return {};
    Bytes bytes(opened.file->size());
    opened.file->readAt(0, bytes);
    return bytes;
  }

  VsiFileSystem files;
};

TEST_F(VsiFileSystemTest, TellsVirtualPathsFromPlainOnes) {
  EXPECT_TRUE(isVirtualPath("/vsimem/A.NDX"));
  EXPECT_TRUE(isVirtualPath("/vsizip//tmp/a.zip/A.NDX"));
  EXPECT_FALSE(isVirtualPath("/tmp/A.NDX"));
  EXPECT_FALSE(isVirtualPath("A.NDX"));
  EXPECT_FALSE(isVirtualPath("vsimem/A.NDX"));
}

TEST_F(VsiFileSystemTest, CreatesWritesInPlaceAndReadsBackVirtualFiles) {
  EXPECT_EQ(files.open(path("NEW"), OpenAccess::kReadWrite).error, ENOENT);
  OpenedWritable created = files.createExclusive(path("NEW"));
  ASSERT_EQ(created.error, 0);
  EXPECT_EQ(files.createExclusive(path("NEW")).error, EEXIST);
  const Bytes patch{1, 2};
  EXPECT_EQ(created.file->writeAt(4, patch).written, 2u);  // a gap reads as zero bytes
  EXPECT_EQ(created.file->writeAt(0, patch).written, 2u);
  EXPECT_EQ(created.file->sync(), 0);
  EXPECT_EQ(created.file->close(), 0);
  EXPECT_EQ(created.file->writeAt(0, patch).error, EBADF);
  EXPECT_EQ(contents(path("NEW")), (Bytes{1, 2, 0, 0, 1, 2}));

  OpenedWritable reopened = files.open(path("NEW"), OpenAccess::kReadWrite);
  ASSERT_EQ(reopened.error, 0);
  EXPECT_EQ(reopened.file->writeAt(6, patch).written, 2u);  // never shortened
  EXPECT_EQ(reopened.file->removeIfEmpty(), ENOTEMPTY);
  reopened.file.reset();
  EXPECT_EQ(contents(path("NEW")), (Bytes{1, 2, 0, 0, 1, 2, 1, 2}));

  OpenedWritable readOnly = files.open(path("NEW"), OpenAccess::kReadOnly);
  ASSERT_EQ(readOnly.error, 0);
  EXPECT_EQ(readOnly.file->writeAt(0, patch).error, EBADF);
  EXPECT_EQ(readOnly.file->lock(), EBADF);

  OpenedWritable empty = files.createExclusive(path("EMPTY"));
  ASSERT_EQ(empty.error, 0);
  EXPECT_EQ(empty.file->removeIfEmpty(), 0);
  EXPECT_EQ(files.openForReading(path("EMPTY")).error, ENOENT);

  ASSERT_EQ(VSIMkdir(path("DIR").c_str(), 0755), 0);
  EXPECT_EQ(files.open(path("DIR"), OpenAccess::kReadWrite).error, EISDIR);
  EXPECT_EQ(files.openForReading(path("DIR")).error, EISDIR);
  EXPECT_EQ(files.openDirectoryOf(path("NEW")).directory->sync(), 0);
}

// Locks of virtual files exclude the other opens of the same path in this
// process, as the platform's locks exclude other opens.
TEST_F(VsiFileSystemTest, VirtualLocksAreExclusiveUntilTheClose) {
  test_support::putFile(path("A"), {});
  const auto first = files.open(path("A"), OpenAccess::kReadWrite).file;
  const auto second = files.open(path("A"), OpenAccess::kWriteOnly).file;
  const auto reader = files.open(path("A"), OpenAccess::kReadOnly).file;
  ASSERT_TRUE(first && second && reader);
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(first->lock(), 0);
  EXPECT_EQ(first->lock(), 0);  // held already
  EXPECT_EQ(second->lock(), EWOULDBLOCK);
  EXPECT_EQ(reader->testLock(), EWOULDBLOCK);
  EXPECT_EQ(first->testLock(), 0);
  EXPECT_EQ(first->close(), 0);
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(second->lock(), 0);
}

// The writer through GDAL's virtual files writes the bytes it writes over
// the in-memory test double, keeping a longer data base's tail.
TEST_F(VsiFileSystemTest, WriterWritesTheSameDataBaseIntoVirtualFiles) {
  GridSpec wide = test_support::workedExample();
  wide.east = -test_support::arcMinutes(103);
  const test_support::DatabaseBytes expected = test_support::generated({wide, test_support::workedExample()});
  for (const GridSpec& spec : {wide, test_support::workedExample()}) {
    SegmentWriter database(files);
    ASSERT_EQ(generateGraticule(database, path("grid1"), spec), kNoFailure);
    ASSERT_EQ(database.closeDatabase(), kNoFailure);
  }
  EXPECT_EQ(contents(path("GRID1.NDX")), expected.index);
  EXPECT_EQ(contents(path("GRID1.LSF")), expected.coordinates);

  // A data base another writer holds is refused, and nothing is written.
  SegmentWriter holder(files);
  ASSERT_EQ(holder.openDatabase(path("grid1")), kNoFailure);
  SegmentWriter other(files);
  EXPECT_EQ(generateGraticule(other, path("grid1"), test_support::workedExample()),
            failures::kPermissionDenied);
  EXPECT_EQ(contents(path("GRID1.NDX")), expected.index);
}

// A plain path is the platform's file: the driver's lock is talvik's lock,
// and a named pipe is refused without waiting for its other end.
class VsiPlainPathTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return directory + "/" + name; }

  const test_support::TempDir temporary;
  const std::string directory = temporary.path();
  VsiFileSystem files;
  PosixFileSystem platform;
};

TEST_F(VsiPlainPathTest, LocksExcludeTalviksLocksBothWays) {
  const auto ours = files.createExclusive(path("A")).file;
  ASSERT_NE(ours, nullptr);
  const auto talviks = platform.open(path("A"), OpenAccess::kReadWrite).file;
  ASSERT_NE(talviks, nullptr);
  EXPECT_EQ(ours->lock(), 0);
  EXPECT_EQ(talviks->testLock(), EWOULDBLOCK);
  EXPECT_EQ(talviks->lock(), EWOULDBLOCK);
  EXPECT_EQ(ours->close(), 0);
  EXPECT_EQ(talviks->lock(), 0);
  const auto again = files.open(path("A"), OpenAccess::kReadWrite).file;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->lock(), EWOULDBLOCK);
  EXPECT_EQ(files.createExclusive(path("A")).error, EEXIST);
  EXPECT_EQ(files.open(path("nodir/A"), OpenAccess::kReadWrite).error, ENOTDIR);
}

TEST_F(VsiPlainPathTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path("PIPE.LSF").c_str(), 0600), 0);
  EXPECT_EQ(refusalOfVsiKind(path("PIPE.LSF")), ENXIO);
  EXPECT_EQ(files.openForReading(path("PIPE.LSF")).error, ENXIO);
  EXPECT_EQ(files.open(path("PIPE.LSF"), OpenAccess::kReadWrite).error, ENXIO);
  EXPECT_EQ(refusalOfVsiKind(directory), EISDIR);
  EXPECT_EQ(refusalOfVsiKind(path("MISSING")), ENOENT);
  EXPECT_EQ(refusalOfVsiKind("/vsimem/nothing/there"), ENOENT);
}

}  // namespace
}  // namespace talvik
