/*
 * Checks that the in-memory file double gives the errnos, locks, call records and injected
 * failures that tests built on it depend on. Each test builds its own MemoryFileSystem, so files,
 * locks and refusals never carry over. Set-up and refusals are given to the double by path, reads
 * and writes go through the objects it hands out, and the outcome is then inspected on the double.
 * Those objects are mostly kept in locals, because letting one go also closes it and releases its
 * lock.
 */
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
  // A bare name lies in the current directory, which needs no set-up, so it fails just as a
  // missing name inside data does.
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
  // Held in a local so that the file is still open when isOpen() is asked.
  const OpenedWritable created = files.createExclusive("NEW.NDX");
  ASSERT_EQ(created.error, 0);
  EXPECT_TRUE(files.isOpen("NEW.NDX"));
  EXPECT_EQ(files.lastOpenAccess("NEW.NDX"), OpenAccess::kReadWrite);
  EXPECT_EQ(files.contents("NEW.NDX"), Bytes{});
  EXPECT_EQ(files.createExclusive("OLD.NDX").error, EEXIST);
  // A directory's name counts as taken here and gives EEXIST, whereas open() on a directory gives
  // EISDIR.
  EXPECT_EQ(files.createExclusive("DIR.NDX").error, EEXIST);
  EXPECT_EQ(files.contents("OLD.NDX"), (Bytes{1, 2, 3}));
}

// Locks belong to open files: a second open of the path plays another run.
TEST(MemoryFileSystem, LocksConflictBetweenOpensUntilClosed) {
  MemoryFileSystem files;
  files.addFile("A");
  const auto first = files.open("A", OpenAccess::kReadWrite).file;
  const auto second = files.open("A", OpenAccess::kWriteOnly).file;
  const auto reader = files.open("A", OpenAccess::kReadOnly).file;
  // Testing a lock works on a read-only file, although taking one does not.
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(reader->lock(), EBADF);  // a lock needs write access
  EXPECT_EQ(first->lock(), 0);
  EXPECT_EQ(first->lock(), 0);  // held already
  EXPECT_EQ(second->lock(), EWOULDBLOCK);
  EXPECT_EQ(reader->testLock(), EWOULDBLOCK);
  EXPECT_EQ(first->testLock(), 0);  // its own lock is no conflict
  EXPECT_EQ(first->close(), 0);
  EXPECT_EQ(reader->testLock(), 0);
  EXPECT_EQ(second->lock(), 0);
  files.refuseLock("A", ENOLCK);
  // The second file holds the lock at this point, so without the injected refusal the answer would
  // be EWOULDBLOCK; ENOLCK shows that the refusal comes first.
  EXPECT_EQ(reader->testLock(), ENOLCK);
  files.clearRefusals();

  // Another run held inside the double, and a file let go with its object.
  EXPECT_EQ(files.holdLock("A"), EWOULDBLOCK);
  // The second file and the reader are still open; the failed holdLock() left nothing behind.
  EXPECT_EQ(files.openHandleCount(), 2u);
  files.addFile("B");
  EXPECT_EQ(files.holdLock("B"), 0);
  EXPECT_EQ(files.open("B", OpenAccess::kReadWrite).file->lock(), EWOULDBLOCK);
  // One more than before, for the file held on B. The temporary opened in the previous statement
  // was closed when it was destroyed.
  EXPECT_EQ(files.openHandleCount(), 3u);
}

TEST(MemoryFileSystem, RemoveIfEmptyTakesOnlyTheEmptyFileItOpened) {
  MemoryFileSystem files;
  files.addFile("FULL", Bytes{1});
  files.addFile("EMPTY");
  const auto full = files.open("FULL", OpenAccess::kReadWrite).file;
  const auto empty = files.open("EMPTY", OpenAccess::kReadWrite).file;
  EXPECT_EQ(full->removeIfEmpty(), ENOTEMPTY);
  EXPECT_EQ(empty->removeIfEmpty(), 0);
  // The file object outlives the name it removed, so the answer is ENOENT and not the EBADF of a
  // closed file.
  EXPECT_EQ(empty->removeIfEmpty(), ENOENT);  // gone already
  EXPECT_TRUE(files.exists("FULL"));
  EXPECT_FALSE(files.exists("EMPTY"));
}

TEST(MemoryFileSystem, RecordsTheCallsThatOrderTheMedium) {
  MemoryFileSystem files;
  files.addDirectory("data");
  const auto file = files.createExclusive("data/A").file;
  const auto folder = files.openDirectoryOf("data/A").directory;
  // B need not exist: just its directory part matters, which here is the current directory.
  const auto current = files.openDirectoryOf("B").directory;
  EXPECT_EQ(files.openDirectoryCount(), 2u);
  const Bytes data{1, 2};
  file->writeAt(4, data);
  EXPECT_EQ(file->sync(), 0);
  EXPECT_EQ(folder->sync(), 0);
  EXPECT_EQ(current->sync(), 0);
  files.refuseSync("data/A", EIO);
  EXPECT_EQ(file->sync(), EIO);
  // The grant counts from this call, so the synchronisation of the current directory that already
  // succeeded does not use it up.
  files.refuseSync(".", ENOSPC, 1);  // after one more that succeeds
  EXPECT_EQ(current->sync(), 0);
  EXPECT_EQ(current->sync(), ENOSPC);
  EXPECT_EQ(current->sync(), ENOSPC);
  file->close();
  files.refuseOpenDirectory("data", EMFILE);
  EXPECT_EQ(files.openDirectoryOf("data/B").error, EMFILE);
  // Refused synchronisations are recorded too: data/A appears twice though the second failed, and
  // the current directory four times though the last two failed. Opening a directory leaves no
  // line, whether it succeeds or is refused.
  EXPECT_EQ(files.calls(), (std::vector<std::string>{
                               "create data/A", "write data/A @4", "sync data/A", "syncdir data",
                               "syncdir .", "sync data/A", "syncdir .", "syncdir .", "syncdir .",
                               "close data/A"}));
}

TEST(MemoryFileSystem, WritesInPlaceAndExtendsWithoutShortening) {
  MemoryFileSystem files;
  files.addFile("A", Bytes{1, 2, 3, 4, 5});
  const OpenedWritable file = files.open("A", OpenAccess::kReadWrite);
  ASSERT_EQ(file.error, 0);
  const Bytes patch{9, 9};
  EXPECT_EQ(file.file->writeAt(1, patch).written, 2u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 9, 9, 4, 5}));
  // Two bytes at offset 4 of a five-byte file overwrite the last byte and add one, giving six.
  EXPECT_EQ(file.file->writeAt(4, patch).written, 2u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 9, 9, 4, 9, 9}));
  EXPECT_TRUE(files.isOpen("A"));
  EXPECT_EQ(file.file->close(), 0);
  EXPECT_FALSE(files.isOpen("A"));
  EXPECT_EQ(files.writeCount("A"), 2u);
}

TEST(MemoryFileSystem, ReadOnlyHandleRefusesWritesWithEbadf) {
  MemoryFileSystem files;
  files.addFile("A");
  const OpenedWritable file = files.open("A", OpenAccess::kReadOnly);
  const Bytes data{1};
  EXPECT_EQ(file.file->writeAt(0, data).error, EBADF);
  EXPECT_EQ(files.contents("A"), Bytes{});
}

TEST(MemoryFileSystem, InjectedRefusals) {
  MemoryFileSystem files;
  files.addFile("A");
  files.refuseOpen("A", OpenAccess::kReadWrite, EACCES);
  EXPECT_EQ(files.open("A", OpenAccess::kReadWrite).error, EACCES);
  // A refusal for one access leaves the others open, so a caller's fallback from read-write to
  // write-only can be tested.
  const OpenedWritable writeOnly = files.open("A", OpenAccess::kWriteOnly);
  EXPECT_EQ(writeOnly.error, 0);
  EXPECT_EQ(files.lastOpenAccess("A"), OpenAccess::kWriteOnly);
  EXPECT_EQ(writeOnly.file->close(), 0);
  files.refuseAllOpens("A", ETXTBSY);
  EXPECT_EQ(files.open("A", OpenAccess::kReadOnly).error, ETXTBSY);
  files.refuseCreate("B", ENOSPC);
  EXPECT_EQ(files.createExclusive("B").error, ENOSPC);
  EXPECT_FALSE(files.exists("B"));
  // Lifts the refusal of every open of A, without which the next open would fail.
  files.clearRefusals();

  const auto file = files.open("A", OpenAccess::kReadWrite).file;
  files.refuseWrite("A", EIO);
  const Bytes data{1};
  EXPECT_EQ(file->writeAt(0, data).error, EIO);
  files.refuseClose("A", EIO);
  EXPECT_EQ(file->close(), EIO);
  // A failing close still gives up the handle, so a caller must not expect to close it again.
  EXPECT_EQ(files.openHandleCount(), 0u);  // released all the same
}

// The readable side gives the bytes of the moment it opens.
TEST(MemoryFileSystem, OpensForReadingWhatTheFileHolds) {
  MemoryFileSystem files;
  // Adding data/A also makes the directory data, which is why data/B is merely missing and data
  // itself is refused as a directory.
  files.addFile("data/A", Bytes{1, 2, 3});
  EXPECT_EQ(files.openForReading("data/B").error, ENOENT);
  EXPECT_EQ(files.openForReading("data").error, EISDIR);
  OpenedReadable opened = files.openForReading("data/A");
  ASSERT_EQ(opened.error, 0);
  // Replacing the file after the open must not reach the reader, which keeps its three bytes.
  files.addFile("data/A", Bytes{9});
  ASSERT_EQ(opened.file->size(), 3u);
  Bytes block(4);
  // From offset 1 two of the three bytes remain, so a four-byte request is cut to two and the rest
  // of the block stays untouched.
  EXPECT_EQ(opened.file->readAt(1, block).read, 2u);
  EXPECT_EQ(block, (Bytes{2, 3, 0, 0}));
  // An offset equal to the size is the end of the file and reads nothing.
  EXPECT_EQ(opened.file->readAt(3, block).read, 0u);
}

TEST(MemoryFileSystem, WriteBudgetsMakeShortWrites) {
  MemoryFileSystem files;
  files.addFile("A");
  files.addFile("B");
  const auto a = files.open("A", OpenAccess::kReadWrite).file;
  const auto b = files.open("B", OpenAccess::kReadWrite).file;
  const Bytes four{1, 2, 3, 4};

  files.limitWrites("A", 6);
  EXPECT_EQ(a->writeAt(0, four).written, 4u);
  // The first write used 4 of the 6 bytes, so 2 of these 4 fit. The shortfall shows in the count
  // alone, and callers have to compare it with what they asked for.
  const WriteResult shortWrite = a->writeAt(4, four);
  EXPECT_EQ(shortWrite.written, 2u);
  EXPECT_EQ(shortWrite.error, 0);
  EXPECT_EQ(a->writeAt(6, four).written, 0u);
  EXPECT_EQ(files.contents("A"), (Bytes{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(b->writeAt(0, four).written, 4u);  // other paths unlimited

  // The total starts afresh here: the bytes written earlier do not count, so 5 allows a full write
  // of 4 and then a single byte.
  files.limitAllWrites(5);
  EXPECT_EQ(b->writeAt(4, four).written, 4u);
  EXPECT_EQ(b->writeAt(8, four).written, 1u);
}

}  // namespace
}  // namespace talvik
