#include "tests/support/memory_file_system.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MemoryFileSystem, OpenTellsMissingFileFromMissingDirectory) {
  MemoryFileSystem files;
  files.addDirectory("data");
  EXPECT_EQ(files.open("GRID1.NDX", OpenAccess::kReadOnly).error, ENOENT);
  EXPECT_EQ(files.open("data/GRID1.NDX", OpenAccess::kReadOnly).error, ENOENT);
  EXPECT_EQ(files.open("nodir/GRID1.NDX", OpenAccess::kReadOnly).error, ENOTDIR);
  EXPECT_EQ(files.createExclusive("nodir/GRID1.NDX").error, ENOTDIR);
  EXPECT_EQ(files.open("data", OpenAccess::kReadOnly).error, EISDIR);
}

TEST(MemoryFileSystem, CreateExclusiveMakesAnEmptyOpenFileAndNeverTakesAName) {
  MemoryFileSystem files;
  files.addFile("OLD.NDX", Bytes{1, 2, 3});
  files.addDirectory("DIR.NDX");
  const OpenResult created = files.createExclusive("NEW.NDX");
  ASSERT_EQ(created.error, 0);
  EXPECT_TRUE(files.isOpen("NEW.NDX"));
  EXPECT_EQ(files.lastOpenAccess("NEW.NDX"), OpenAccess::kReadWrite);
  EXPECT_EQ(files.contents("NEW.NDX"), Bytes{});
  EXPECT_EQ(files.createExclusive("OLD.NDX").error, EEXIST);
  EXPECT_EQ(files.createExclusive("DIR.NDX").error, EEXIST);
  EXPECT_EQ(files.contents("OLD.NDX"), (Bytes{1, 2, 3}));
}

// Locks belong to handles: a second handle on the path plays another run.
TEST(MemoryFileSystem, LocksConflictBetweenHandlesUntilClosed) {
  MemoryFileSystem files;
  files.addFile("A");
  const FileHandle first = files.open("A", OpenAccess::kReadWrite).handle;
  const FileHandle second = files.open("A", OpenAccess::kWriteOnly).handle;
  const FileHandle reader = files.open("A", OpenAccess::kReadOnly).handle;
  EXPECT_EQ(files.testLock(reader), 0);
  EXPECT_EQ(files.lock(reader), EBADF);  // a lock needs write access
  EXPECT_EQ(files.lock(first), 0);
  EXPECT_EQ(files.lock(first), 0);  // held already
  EXPECT_EQ(files.lock(second), EWOULDBLOCK);
  EXPECT_EQ(files.testLock(reader), EWOULDBLOCK);
  EXPECT_EQ(files.testLock(first), 0);  // its own lock is no conflict
  EXPECT_EQ(files.close(first), 0);
  EXPECT_EQ(files.testLock(reader), 0);
  EXPECT_EQ(files.lock(second), 0);
  files.refuseLock("A", ENOLCK);
  EXPECT_EQ(files.testLock(reader), ENOLCK);
}

TEST(MemoryFileSystem, RemoveIfEmptyTakesOnlyTheEmptyFileOfTheHandle) {
  MemoryFileSystem files;
  files.addFile("FULL", Bytes{1});
  files.addFile("EMPTY");
  files.addFile("OTHER");
  const FileHandle full = files.open("FULL", OpenAccess::kReadWrite).handle;
  const FileHandle empty = files.open("EMPTY", OpenAccess::kReadWrite).handle;
  EXPECT_EQ(files.removeIfEmpty(full, "FULL"), ENOTEMPTY);
  EXPECT_EQ(files.removeIfEmpty(empty, "OTHER"), ESTALE);
  EXPECT_EQ(files.removeIfEmpty(empty, "EMPTY"), 0);
  EXPECT_TRUE(files.exists("FULL"));
  EXPECT_TRUE(files.exists("OTHER"));
  EXPECT_FALSE(files.exists("EMPTY"));
}

TEST(MemoryFileSystem, RecordsTheCallsThatOrderTheMedium) {
  MemoryFileSystem files;
  files.addDirectory("data");
  const FileHandle file = files.createExclusive("data/A").handle;
  const Bytes data{1, 2};
  files.writeAt(file, 4, data);
  EXPECT_EQ(files.sync(file), 0);
  EXPECT_EQ(files.syncDirectory("data/A"), 0);
  EXPECT_EQ(files.syncDirectory("B"), 0);
  files.refuseSync("data/A", EIO);
  EXPECT_EQ(files.sync(file), EIO);
  files.refuseSync(".", ENOSPC, 1);  // after one more that succeeds
  EXPECT_EQ(files.syncDirectory("B"), 0);
  EXPECT_EQ(files.syncDirectory("B"), ENOSPC);
  EXPECT_EQ(files.syncDirectory("B"), ENOSPC);
  files.close(file);
  EXPECT_EQ(files.calls(), (std::vector<std::string>{
                               "create data/A", "write data/A @4", "sync data/A", "syncdir data",
                               "syncdir .", "sync data/A", "syncdir .", "syncdir .", "syncdir .",
                               "close data/A"}));
}

TEST(MemoryFileSystem, WritesInPlaceAndExtendsWithoutShortening) {
  MemoryFileSystem files;
  files.addFile("A", Bytes{1, 2, 3, 4, 5});
  const OpenResult file = files.open("A", OpenAccess::kReadWrite);
  ASSERT_EQ(file.error, 0);
  const Bytes patch{9, 9};
  EXPECT_EQ(files.writeAt(file.handle, 1, patch).written, 2u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 9, 9, 4, 5}));
  EXPECT_EQ(files.writeAt(file.handle, 4, patch).written, 2u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 9, 9, 4, 9, 9}));
  EXPECT_TRUE(files.isOpen("A"));
  EXPECT_EQ(files.close(file.handle), 0);
  EXPECT_FALSE(files.isOpen("A"));
  EXPECT_EQ(files.writeCount("A"), 2u);
}

TEST(MemoryFileSystem, ReadOnlyHandleRefusesWritesWithEbadf) {
  MemoryFileSystem files;
  files.addFile("A");
  const OpenResult file = files.open("A", OpenAccess::kReadOnly);
  const Bytes data{1};
  EXPECT_EQ(files.writeAt(file.handle, 0, data).error, EBADF);
  EXPECT_EQ(files.contents("A"), Bytes{});
}

TEST(MemoryFileSystem, InjectedRefusals) {
  MemoryFileSystem files;
  files.addFile("A");
  files.refuseOpen("A", OpenAccess::kReadWrite, EACCES);
  EXPECT_EQ(files.open("A", OpenAccess::kReadWrite).error, EACCES);
  const OpenResult writeOnly = files.open("A", OpenAccess::kWriteOnly);
  EXPECT_EQ(writeOnly.error, 0);
  EXPECT_EQ(files.lastOpenAccess("A"), OpenAccess::kWriteOnly);
  EXPECT_EQ(files.close(writeOnly.handle), 0);
  files.refuseAllOpens("A", ETXTBSY);
  EXPECT_EQ(files.open("A", OpenAccess::kReadOnly).error, ETXTBSY);
  files.refuseCreate("B", ENOSPC);
  EXPECT_EQ(files.createExclusive("B").error, ENOSPC);
  EXPECT_FALSE(files.exists("B"));
  files.clearRefusals();

  const FileHandle handle = files.open("A", OpenAccess::kReadWrite).handle;
  files.refuseWrite("A", EIO);
  const Bytes data{1};
  EXPECT_EQ(files.writeAt(handle, 0, data).error, EIO);
  files.refuseClose("A", EIO);
  EXPECT_EQ(files.close(handle), EIO);
  EXPECT_EQ(files.openHandleCount(), 0u);  // released all the same
}

TEST(MemoryFileSystem, WriteBudgetsMakeShortWrites) {
  MemoryFileSystem files;
  files.addFile("A");
  files.addFile("B");
  const FileHandle a = files.open("A", OpenAccess::kReadWrite).handle;
  const FileHandle b = files.open("B", OpenAccess::kReadWrite).handle;
  const Bytes four{1, 2, 3, 4};

  files.limitWrites("A", 6);
  EXPECT_EQ(files.writeAt(a, 0, four).written, 4u);
  const WriteResult shortWrite = files.writeAt(a, 4, four);
  EXPECT_EQ(shortWrite.written, 2u);
  EXPECT_EQ(shortWrite.error, 0);
  EXPECT_EQ(files.writeAt(a, 6, four).written, 0u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(files.writeAt(b, 0, four).written, 4u);  // other paths unlimited

  files.limitAllWrites(5);
  EXPECT_EQ(files.writeAt(b, 4, four).written, 4u);
  EXPECT_EQ(files.writeAt(b, 8, four).written, 1u);
}

}  // namespace
}  // namespace talvik
