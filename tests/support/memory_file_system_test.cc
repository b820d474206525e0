#include "tests/support/memory_file_system.h"

#include <cerrno>
#include <cstdint>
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
  EXPECT_EQ(files.create("nodir/GRID1.NDX"), ENOTDIR);
  EXPECT_EQ(files.open("data", OpenAccess::kReadOnly).error, EISDIR);
}

TEST(MemoryFileSystem, CreateMakesAnEmptyFileAndKeepsAnExistingOne) {
  MemoryFileSystem files;
  files.addFile("OLD.NDX", Bytes{1, 2, 3});
  EXPECT_EQ(files.create("NEW.NDX"), 0);
  EXPECT_EQ(files.create("OLD.NDX"), 0);
  EXPECT_TRUE(files.exists("NEW.NDX"));
  EXPECT_EQ(files.contents("NEW.NDX"), Bytes{});
  EXPECT_EQ(files.contents("OLD.NDX"), (Bytes{1, 2, 3}));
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
  EXPECT_EQ(files.create("B"), ENOSPC);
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
