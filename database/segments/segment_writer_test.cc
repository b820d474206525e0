/*
 * Drives SegmentWriter over an in-memory file system and compares the stored bytes, the failure
 * codes and the handles, locks and files that are left. A typical test opens "grid1", writes
 * headers, points or index entries, and reads the two files back record by record. The fixture's
 * writer and file system serve the tests that follow one session; tests that try several refusals
 * in a loop build a local pair for each case, so that one refusal cannot reach the next. A
 * refusal, limit or lock has to be set on the file system before the call it is meant to hit.
 */
#include "database/segments/segment_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// openDatabase("grid1") upper-cases the name and adds the extension, so the tests look for these
// names and not for the one they pass in.
const std::string kIndex = "GRID1.NDX";
const std::string kCoordinates = "GRID1.LSF";
// 16 characters, one whole coordinate record, so it is stored without padding.
const std::string kTitle = "GRID1           ";
// Latitude and longitude of each corner in stored order: north-west, south-west, south-east,
// north-east. They become coordinate records 2 to 5.
const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};
// Index record 1 after writeHeaders(0, 5, 5): three four-byte values, with 5 stored as 00 00 20
// 83, and then eight reserved zero bytes.
const Bytes kProvisionalHeader = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x83, 0x00, 0x00,
                                  0x20, 0x83, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A range that runs past the end gives an empty result, so a comparison with the expected bytes
// fails instead of reading out of bounds.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
  if (offset + length > bytes.size()) return {};
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SegmentWriterTest : public ::testing::Test {
 protected:
  Bytes indexFile() const { return files.contents(kIndex); }
  Bytes coordinateFile() const { return files.contents(kCoordinates); }
  // Records count from 1 and take 20 bytes: record 2 is bytes 20-39. Passing 0 would wrap the
  // unsigned subtraction.
  Bytes indexRecord(std::size_t r) const { return slice(indexFile(), (r - 1) * 20, 20); }
  // Records of 16 bytes, also counted from 1: record 5, the last header record, is bytes 64-79.
  Bytes coordinateRecord(std::size_t r) const { return slice(coordinateFile(), (r - 1) * 16, 16); }

  // Stores no segments and 5 as both the header count and the last point record, which leaves 20
  // bytes of index and 80 of coordinates. An open failure is returned as it is, and no header is
  // then written.
  FailureCode openAndWriteProvisionalHeaders() {
    if (const FailureCode failed = database.openDatabase("grid1"); failed.failed()) return failed;
    return database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners);
  }

  // Declared ahead of the writer, so that it exists when the writer is constructed with it and is
  // destroyed after it.
  MemoryFileSystem files;
  SegmentWriter database{files};
};

TEST_F(SegmentWriterTest, CreatesUpperCaseFilesAndWritesProvisionalHeaders) {
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  EXPECT_TRUE(database.isOpen());
  EXPECT_EQ(indexFile(), kProvisionalHeader);
  ASSERT_EQ(coordinateFile().size(), 80u);
  EXPECT_EQ(coordinateRecord(1), Bytes(kTitle.begin(), kTitle.end()));
  // The eight-byte stored forms of 41, 40, -106 and -105. A corner record is the latitude followed
  // by the longitude, so two of these fill its 16 bytes.
  const Bytes north = {0, 0, 0, 0, 0, 0, 0x24, 0x86};
  const Bytes south = {0, 0, 0, 0, 0, 0, 0x20, 0x86};
  const Bytes west = {0, 0, 0, 0, 0, 0, 0xD4, 0x87};
  const Bytes east = {0, 0, 0, 0, 0, 0, 0xD2, 0x87};
  EXPECT_EQ(coordinateRecord(2), concat({north, west}));
  EXPECT_EQ(coordinateRecord(3), concat({south, west}));
  EXPECT_EQ(coordinateRecord(4), concat({south, east}));
  EXPECT_EQ(coordinateRecord(5), concat({north, east}));
  // One positioned write per record, nothing held back.
  EXPECT_EQ(files.writeCount(kIndex), 1u);
  // Five writes for five records: the title and four corners.
  EXPECT_EQ(files.writeCount(kCoordinates), 5u);
}

// Two characters and 14 blanks fill the 16-byte title record; the blanks are written, so nothing
// of an older title could show through.
TEST_F(SegmentWriterTest, ShortTitleIsBlankPadded) {
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  ASSERT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, "AB", kCorners), kNoFailure);
  const std::string padded = "AB              ";
  EXPECT_EQ(coordinateRecord(1), Bytes(padded.begin(), padded.end()));
}

TEST_F(SegmentWriterTest, WritesSegmentAndFinalHeader) {
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  // The first point goes to record 6, right behind the five header records.
  ASSERT_EQ(database.writePoint(6.0f, 40.0, -106.0), kNoFailure);
  ASSERT_EQ(database.writePoint(7.0f, 40.5, -106.0), kNoFailure);
  // Entry 1 goes to index record 2, because record 1 is the header.
  ASSERT_EQ(database.writeIndexEntry(1.0f, 6.0f, 7.0f, 5.0f, 0.0f, 0.0f), kNoFailure);
  // Writing the headers again replaces record 1 in place and leaves the entry behind it alone.
  ASSERT_EQ(database.writeHeaders(1.0f, 5.0f, 7.0f, kTitle, kCorners), kNoFailure);

  // Segment count 1, header count 5, last point record 7, in that order.
  EXPECT_EQ(indexRecord(1), (Bytes{0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x20, 0x83, 0x00, 0x00,
                                   0x60, 0x83, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The entry holds first record 6, last record 7 and code 5, followed by the two aux values. Its
  // own number 1 is not stored; only its position gives it.
  EXPECT_EQ(indexRecord(2), (Bytes{0x00, 0x00, 0x40, 0x83, 0x00, 0x00, 0x60, 0x83, 0x00, 0x00,
                                   0x20, 0x83, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Record 7 is the second point: latitude 40.5, then longitude -106.
  EXPECT_EQ(coordinateRecord(7), (Bytes{0, 0, 0, 0, 0, 0, 0x22, 0x86, 0, 0, 0, 0, 0, 0, 0xD4, 0x87}));
  EXPECT_EQ(indexFile().size(), 40u);
  // Seven records of 16 bytes.
  EXPECT_EQ(coordinateFile().size(), 112u);
}

// The header places only offsets 0-11; the rest of the index buffer keeps
// what the last index entry put there.
// The last entry's aux values share the index buffer with the header's
// reserved bytes; they never reach the header.
TEST_F(SegmentWriterTest, HeaderReservedBytesAreZeroWhateverTheLastEntryHeld) {
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  ASSERT_EQ(database.writeIndexEntry(1.0f, 6.0f, 7.0f, 5.0f, 1.0f, -1.0f), kNoFailure);
  // The aux values 1 and -1 fill bytes 12-19 of the entry. They must not be zero here, or the
  // check on the header below would prove nothing.
  EXPECT_EQ(slice(indexRecord(2), 12, 8), (Bytes{0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x80, 0x81}));
  ASSERT_EQ(database.writeHeaders(1.0f, 5.0f, 7.0f, kTitle, kCorners), kNoFailure);
  EXPECT_EQ(slice(indexRecord(1), 12, 8), Bytes(8, 0x00));
}

// Neither opening nor closing shortens a file: the headers replace the first 20 and 80 bytes, and
// the other 80 and 120 bytes stay as they were.
TEST_F(SegmentWriterTest, WritingOverALongerDataBaseKeepsBothTails) {
  files.addFile(kIndex, Bytes(100, 0xEE));
  files.addFile(kCoordinates, Bytes(200, 0xDD));
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  EXPECT_EQ(indexFile().size(), 100u);
  EXPECT_EQ(indexRecord(1), kProvisionalHeader);
  EXPECT_EQ(slice(indexFile(), 20, 80), Bytes(80, 0xEE));
  EXPECT_EQ(coordinateFile().size(), 200u);
  EXPECT_EQ(slice(coordinateFile(), 80, 120), Bytes(120, 0xDD));
}

// Each file is opened or created on its own: a missing index file is made new, while the
// coordinate file beside it keeps its bytes 80-99.
TEST_F(SegmentWriterTest, ExistingCoordinateFileIsReopenedWithoutIndexFile) {
  files.addFile(kCoordinates, Bytes(100, 0xDD));
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  EXPECT_EQ(indexFile(), kProvisionalHeader);
  EXPECT_EQ(slice(coordinateFile(), 80, 20), Bytes(20, 0xDD));
}

TEST_F(SegmentWriterTest, OverflowingValueLeavesItsRecordUnwritten) {
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  ASSERT_EQ(database.writePoint(6.0f, 40.0, -106.0), kNoFailure);
  // 2e38 is a valid float but too large for the stored form. The value is refused before the
  // write, so record 2 does not come into being even in part.
  EXPECT_EQ(database.writeIndexEntry(1.0f, 6.0f, 6.0f, 2e38f, 0.0f, 0.0f), failures::kOverflow);
  EXPECT_EQ(indexFile(), kProvisionalHeader);
  EXPECT_EQ(files.writeCount(kIndex), 1u);

  // The latitude could be stored, but the longitude cannot, so the whole record is held back: the
  // size stays at 96, six records.
  EXPECT_EQ(database.writePoint(7.0f, 40.0, 1e300), failures::kOverflow);
  EXPECT_EQ(coordinateFile().size(), 96u);
}

// The number is rounded to an integer n before use, and storedAt is (n - 1) * 16: 2.6 rounds to 3
// and is stored at 32.
struct RecordNumberCase {
  float recordNumber;
  FailureCode expected;
  std::size_t storedAt;  // byte offset of the stored record when expected is ok
};

TEST_F(SegmentWriterTest, RecordNumbersRoundTiesToEvenAndAreChecked) {
  // Two failures are told apart. A number that does not fit a 32-bit signed integer, infinity and
  // NaN included, overflows; one that fits but is below 1, or whose byte offset needs more than 32
  // bits, is a bad record number. For 268435488 the offset is 268435487 * 16 = 4294967792, above
  // the limit of 4294967295.
  const RecordNumberCase cases[] = {
      {1.0f, kNoFailure, 0},
      {1.5f, kNoFailure, 16},  // ties to even: 2
      {2.5f, kNoFailure, 16},  // ties to even: 2
      {2.6f, kNoFailure, 32},
      {0.0f, failures::kBadRecordNumber, 0},
      {-1.0f, failures::kBadRecordNumber, 0},
      {0.5f, failures::kBadRecordNumber, 0},  // rounds to 0
      {-0.5f, failures::kBadRecordNumber, 0},
      // (n - 1) * 16 does not fit in 32 bits.
      {268435488.0f, failures::kBadRecordNumber, 0},
      {3e9f, failures::kOverflow, 0},
      {-3e9f, failures::kOverflow, 0},
      {2147483648.0f, failures::kOverflow, 0},
      {-2147483648.0f, failures::kBadRecordNumber, 0},  // the least 32-bit integer
      {-2147483904.0f, failures::kOverflow, 0},         // the single below it
      {-2.5f, failures::kBadRecordNumber, 0},
      {std::numeric_limits<float>::infinity(), failures::kOverflow, 0},
      {std::numeric_limits<float>::quiet_NaN(), failures::kOverflow, 0},
  };
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  for (const RecordNumberCase& c : cases) {
    // Without this the 48 bytes left by the 2.6 case would make the failing cases after it look as
    // if they had written.
    files.addFile(kCoordinates);  // empty again
    const double latitude = 40.0;
    EXPECT_EQ(database.writePoint(c.recordNumber, latitude, -106.0), c.expected) << c.recordNumber;
    if (c.expected.ok()) {
      // The record ends the file: 1.5 rounds to 2, is stored at 16 and gives 32 bytes.
      EXPECT_EQ(coordinateFile().size(), c.storedAt + 16) << c.recordNumber;
      EXPECT_EQ(slice(coordinateFile(), c.storedAt, 8), (Bytes{0, 0, 0, 0, 0, 0, 0x20, 0x86}));
    } else {
      EXPECT_EQ(coordinateFile(), Bytes{}) << c.recordNumber;
    }
  }
}

TEST_F(SegmentWriterTest, IndexOffsetBeyond32BitsIsABadRecordNumber) {
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  // Record 2^28 + 1 rounds to 2^28 in single precision: offset (2^28 - 1) * 20.
  EXPECT_EQ(database.writeIndexEntry(268435456.0f, 6.0f, 7.0f, 5.0f, 0.0f, 0.0f),
            failures::kBadRecordNumber);
  // Entry n is index record n + 1, so -1 asks for record 0, which is below the first.
  EXPECT_EQ(database.writeIndexEntry(-1.0f, 6.0f, 7.0f, 5.0f, 0.0f, 0.0f),
            failures::kBadRecordNumber);
  EXPECT_EQ(indexFile(), Bytes{});
}

// An existing data base with a file that opens only for reading is refused
// at the open, before its other file is written: nothing of it changes.
TEST_F(SegmentWriterTest, ReadOnlyFileRefusesTheDataBaseBeforeAnythingIsWritten) {
  // Each file takes its turn as the read-only one, since the refusal must not depend on which of
  // the two is opened first.
  for (const std::string& readOnly : {kIndex, kCoordinates}) {
    MemoryFileSystem local;
    local.addFile(kIndex, Bytes(60, 0xEE));
    local.addFile(kCoordinates, Bytes(130, 0xDD));
    // With both kinds of write access refused, the open for reading alone still succeeds. The
    // writer gets that far and then turns the data base down.
    local.refuseOpen(readOnly, OpenAccess::kReadWrite, EACCES);
    local.refuseOpen(readOnly, OpenAccess::kWriteOnly, EACCES);
    SegmentWriter db(local);
    EXPECT_EQ(db.openDatabase("grid1"), failures::kPathFileAccessError) << readOnly;
    EXPECT_EQ(local.lastOpenAccess(readOnly), OpenAccess::kReadOnly) << readOnly;
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(local.openHandleCount(), 0u) << readOnly;
    EXPECT_EQ(local.contents(kIndex), Bytes(60, 0xEE)) << readOnly;
    EXPECT_EQ(local.contents(kCoordinates), Bytes(130, 0xDD)) << readOnly;
    // The count also catches a write that stored the same bytes again, which the comparisons above
    // would miss.
    EXPECT_EQ(local.writeCount(kIndex) + local.writeCount(kCoordinates), 0u) << readOnly;
  }
}

// Another run holding either file (it locked it) refuses the data base with
// 70 and nothing is written; the lock ends with that run's close.
TEST_F(SegmentWriterTest, DataBaseLockedByAnotherRunIsPermissionDenied) {
  // A second writer over the same file system stands for another run and holds the locks on both
  // files.
  SegmentWriter other(files);
  ASSERT_EQ(other.openDatabase("grid1"), kNoFailure);
  ASSERT_EQ(other.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), kNoFailure);
  const Bytes index = indexFile();
  const Bytes coordinates = coordinateFile();
  EXPECT_EQ(database.openDatabase("grid1"), failures::kPermissionDenied);
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(files.openHandleCount(), 2u);  // the other run's
  EXPECT_EQ(indexFile(), index);
  EXPECT_EQ(coordinateFile(), coordinates);
  ASSERT_EQ(other.closeDatabase(), kNoFailure);
  // Succeeds only because the close above released the locks.
  EXPECT_EQ(database.openDatabase("grid1"), kNoFailure);

  // Only the coordinate file held: the index file is let go again, unchanged.
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  ASSERT_EQ(files.holdLock(kCoordinates), 0);
  EXPECT_EQ(database.openDatabase("grid1"), failures::kPermissionDenied);
  // The handle that remains belongs to the lock holder; the writer has closed its index file.
  EXPECT_EQ(files.openHandleCount(), 1u);
  EXPECT_EQ(indexFile(), index);
}

// When reading and writing together is refused with EPERM, the writer tries again for writing
// only, and that is enough to store all five header records.
TEST_F(SegmentWriterTest, WriteOnlyFileIsWritten) {
  files.addFile(kCoordinates);
  files.refuseOpen(kCoordinates, OpenAccess::kReadWrite, EPERM);
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  EXPECT_EQ(files.lastOpenAccess(kCoordinates), OpenAccess::kWriteOnly);
  EXPECT_EQ(coordinateFile().size(), 80u);
}

struct OpenRefusalCase {
  const char* what;
  int openError;    // refused on every open of the index file, or 0
  int createError;  // refused creation of the index file, or 0
  FailureCode expected;
};

TEST_F(SegmentWriterTest, OpenRefusalsOfTheIndexFile) {
  // The same error can mean different things at different steps: ENOSPC on creating a file is
  // kTooManyFiles here, but on writing a record it is kDiskFull.
  const OpenRefusalCase cases[] = {
      {"sharing conflict", ETXTBSY, 0, failures::kPermissionDenied},
      {"lock conflict", EAGAIN, 0, failures::kPermissionDenied},
      {"busy", EBUSY, 0, failures::kPermissionDenied},
      {"access denied", EACCES, 0, failures::kPathFileAccessError},
      {"write-protected medium", EROFS, 0, failures::kPermissionDenied},
      {"too many open files", EMFILE, 0, failures::kPathFileAccessError},
      {"no memory", ENOMEM, 0, failures::kOutOfMemory},
      {"device I/O", EIO, 0, failures::kDeviceIoError},
      {"directory full", 0, ENOSPC, failures::kTooManyFiles},
      {"quota", 0, EDQUOT, failures::kTooManyFiles},
      {"creation denied", 0, EACCES, failures::kPathFileAccessError},
  };
  for (const OpenRefusalCase& c : cases) {
    MemoryFileSystem local;
    // An open can be refused only for a file that is there. For a creation error the file is left
    // missing, so that the writer goes on to create it.
    if (c.openError != 0) {
      local.addFile(kIndex);
      local.refuseAllOpens(kIndex, c.openError);
    }
    if (c.createError != 0) local.refuseCreate(kIndex, c.createError);
    SegmentWriter db(local);
    EXPECT_EQ(db.openDatabase("grid1"), c.expected) << c.what;
    // The index file comes first, so its failure must end the open before a coordinate file is
    // created.
    EXPECT_FALSE(local.exists(kCoordinates)) << c.what;
    EXPECT_EQ(local.openHandleCount(), 0u) << c.what;
  }
}

TEST_F(SegmentWriterTest, WriteProtectedMediumIsNotRetriedWithNarrowerAccess) {
  files.addFile(kIndex);
  files.refuseOpen(kIndex, OpenAccess::kReadWrite, EROFS);
  EXPECT_EQ(database.openDatabase("grid1"), failures::kPermissionDenied);
  // Only read-write access is refused, so a second try with less access would have succeeded and
  // been recorded. No value means that no open went through.
  EXPECT_EQ(files.lastOpenAccess(kIndex), std::nullopt);
}

TEST_F(SegmentWriterTest, MissingDirectoryIsPathNotFound) {
  EXPECT_EQ(database.openDatabase("nodir/grid1"), failures::kPathNotFound);
  files.addDirectory("data");
  // Only the last part of the path is upper-cased; the directory name "data" keeps its case.
  EXPECT_EQ(database.openDatabase("data/grid1"), kNoFailure);
  EXPECT_TRUE(files.exists("data/GRID1.NDX"));
  EXPECT_TRUE(files.exists("data/GRID1.LSF"));
}

// setUp prepares the file system before the open. indexRemoved tells whether the index file must
// be missing afterwards.
struct DebrisCase {
  const char* what;
  std::function<void(MemoryFileSystem&)> setUp;
  FailureCode expected;
  bool indexRemoved;
};

// A failed open removes the empty index file that it created itself (under
// its lock); it never removes a file that was there before, one that holds
// data, or one that another run has locked.
TEST_F(SegmentWriterTest, FailedOpenRemovesOnlyTheEmptyFileItCreated) {
  auto lockedByAnotherRun = [](const std::string& path) {
    // The path is captured by copy, so the returned function can run later without depending on
    // the argument.
    return [path](MemoryFileSystem& fs) {
      fs.addFile(path);
      fs.holdLock(path);
    };
  };
  // The index file is opened and locked before the coordinate file, so a coordinate failure finds
  // an index file to clean up. The last two cases differ by error: EWOULDBLOCK means that another
  // run has the new file, so it stays, while ENOLCK names no holder, so it goes.
  const DebrisCase cases[] = {
      {"coordinate file not creatable",
       [](MemoryFileSystem& fs) { fs.refuseCreate(kCoordinates, ENOSPC); },
       failures::kTooManyFiles, true},
      {"coordinate file a directory", [](MemoryFileSystem& fs) { fs.addDirectory(kCoordinates); },
       failures::kPathFileAccessError, true},
      {"coordinate file read-only",
       [](MemoryFileSystem& fs) {
         fs.addFile(kCoordinates, Bytes(16, 0xDD));
         fs.refuseOpen(kCoordinates, OpenAccess::kReadWrite, EACCES);
         fs.refuseOpen(kCoordinates, OpenAccess::kWriteOnly, EACCES);
       },
       failures::kPathFileAccessError, true},
      {"coordinate file locked", lockedByAnotherRun(kCoordinates), failures::kPermissionDenied,
       true},
      {"index file there before, empty",
       [](MemoryFileSystem& fs) {
         // The file is as empty as a new one, so its size alone cannot decide; what counts is that
         // this open did not create it.
         fs.addFile(kIndex);
         fs.addDirectory(kCoordinates);
       },
       failures::kPathFileAccessError, false},
      {"index lock refused: no locks on this file system",
       [](MemoryFileSystem& fs) { fs.refuseLock(kIndex, ENOLCK); }, failures::kPathFileAccessError,
       true},
      {"index locked by a run that opened it right after its creation",
       [](MemoryFileSystem& fs) { fs.refuseLock(kIndex, EWOULDBLOCK); },
       failures::kPermissionDenied, false},
  };
  for (const DebrisCase& c : cases) {
    MemoryFileSystem local;
    c.setUp(local);
    const bool indexBefore = local.exists(kIndex);
    // Not zero when the case holds a lock, because the holder keeps a handle of its own.
    const std::size_t handlesBefore = local.openHandleCount();
    SegmentWriter db(local);
    EXPECT_EQ(db.openDatabase("grid1"), c.expected) << c.what;
    EXPECT_EQ(local.exists(kIndex), !c.indexRemoved) << c.what;
    // Guards the table itself: a case may expect removal only where no index file existed before
    // the open.
    if (c.indexRemoved) {
      EXPECT_FALSE(indexBefore) << c.what;
    }
    EXPECT_EQ(local.openHandleCount(), handlesBefore) << c.what << ": nothing left open";
    EXPECT_EQ(local.writeCount(kIndex), 0u) << c.what;
  }

  // A coordinate file that this open created and another run locked at once
  // is that run's.
  MemoryFileSystem local;
  local.addFile(kIndex, Bytes(20, 0xEE));
  local.refuseLock(kCoordinates, EWOULDBLOCK);
  SegmentWriter db(local);
  EXPECT_EQ(db.openDatabase("grid1"), failures::kPermissionDenied);
  // The file stays although this open created it and it is empty, since the lock shows that
  // another run is using it.
  EXPECT_TRUE(local.exists(kCoordinates));
  EXPECT_EQ(local.contents(kIndex), Bytes(20, 0xEE));
}

// Files that existed are synchronised, their directory is not; a file this
// open created has its directory synchronised once.
TEST_F(SegmentWriterTest, DirectoryIsSynchronisedOnceWhenAFileWasCreated) {
  files.addFile(kIndex);
  files.addFile(kCoordinates);
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  // Drops the calls made by the open, so that the list holds only what the two syncs do.
  files.clearCalls();
  ASSERT_EQ(database.syncFiles(), kNoFailure);
  ASSERT_EQ(database.syncDirectory(), kNoFailure);
  // The coordinate file goes first, then the index file that refers to it. No directory sync
  // follows, as nothing was created.
  EXPECT_EQ(files.calls(), (std::vector<std::string>{"sync GRID1.LSF", "sync GRID1.NDX"}));

  files.addDirectory("data");
  files.addFile("data/GRID1.NDX");
  // One new file out of two is enough to need the directory sync.
  ASSERT_EQ(database.openDatabase("data/grid1"), kNoFailure);  // the coordinate file is new
  files.clearCalls();
  ASSERT_EQ(database.syncDirectory(), kNoFailure);
  // The first call settled it, so this one succeeds without another sync.
  ASSERT_EQ(database.syncDirectory(), kNoFailure);
  EXPECT_EQ(files.calls(), std::vector<std::string>{"syncdir data"});
}

// The directory that the end of a run synchronises is opened with the files
// that this open creates, so that the end needs no new descriptor. A run that
// cannot have it fails at the open, as its sync would, and removes the empty
// files it created.
TEST_F(SegmentWriterTest, DirectoryIsOpenedWithTheFilesItMustMakeDurable) {
  files.addFile(kIndex);
  files.addFile(kCoordinates);
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  EXPECT_EQ(files.openDirectoryCount(), 0u);  // nothing created: no directory to sync

  files.addDirectory("data");
  ASSERT_EQ(database.openDatabase("data/grid1"), kNoFailure);
  EXPECT_EQ(files.openDirectoryCount(), 1u);
  files.refuseOpenDirectory("data", EMFILE);  // from now on: it is open already
  // Works in spite of the refusal, because the directory was opened together with the files.
  ASSERT_EQ(database.syncDirectory(), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  EXPECT_EQ(files.openDirectoryCount(), 0u);

  for (const int error : {EMFILE, EACCES}) {
    MemoryFileSystem local;
    local.addFile(kIndex, Bytes(20, 0xEE));  // there before: stays
    // A data base name without a directory part uses "." as its directory.
    local.refuseOpenDirectory(".", error);
    SegmentWriter db(local);
    EXPECT_EQ(db.openDatabase("grid1"), failures::kPathFileAccessError) << error;
    EXPECT_FALSE(db.isOpen());
    // The coordinate file was created before the directory was refused, and is taken away again.
    EXPECT_FALSE(local.exists(kCoordinates)) << error;
    EXPECT_EQ(local.contents(kIndex), Bytes(20, 0xEE)) << error;
    EXPECT_EQ(local.openHandleCount(), 0u) << error;

    // With neither file there before, both are created and both must go.
    MemoryFileSystem empty;
    empty.refuseOpenDirectory(".", error);
    SegmentWriter fresh(empty);
    EXPECT_EQ(fresh.openDatabase("grid1"), failures::kPathFileAccessError) << error;
    EXPECT_FALSE(empty.exists(kIndex)) << error;
    EXPECT_FALSE(empty.exists(kCoordinates)) << error;
    EXPECT_EQ(empty.openHandleCount(), 0u) << error;
  }
}

TEST_F(SegmentWriterTest, ShortWriteClosesTheFileAndFailsDiskFull) {
  // Records 1 and 2 take 32 bytes, so record 3 gets only 8 of its 16 bytes before the limit.
  files.limitWrites(kCoordinates, 40);
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  EXPECT_EQ(database.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), failures::kDiskFull);
  EXPECT_EQ(coordinateFile().size(), 40u);
  EXPECT_FALSE(files.isOpen(kCoordinates));
  EXPECT_TRUE(files.isOpen(kIndex));
  // The index header is written ahead of the coordinate records, so it is complete when they fail.
  EXPECT_EQ(indexFile(), kProvisionalHeader);
  EXPECT_EQ(database.closeDatabase(), kNoFailure);  // passes over the closed file
  EXPECT_EQ(files.openHandleCount(), 0u);
}

struct WriteRefusalCase {
  int error;
  FailureCode expected;
  bool closesFile;
};

TEST_F(SegmentWriterTest, RefusedWrites) {
  // A full medium or a file size limit closes the file; the other errors leave it open, and
  // closeDatabase still has to release it.
  const WriteRefusalCase cases[] = {
      {ENOSPC, failures::kDiskFull, true},
      {EFBIG, failures::kDiskFull, true},
      {ETXTBSY, failures::kPermissionDenied, false},
      {EAGAIN, failures::kPermissionDenied, false},
      {EACCES, failures::kPathFileAccessError, false},
      {EIO, failures::kDeviceIoError, false},
  };
  for (const WriteRefusalCase& c : cases) {
    MemoryFileSystem local;
    SegmentWriter db(local);
    ASSERT_EQ(db.openDatabase("grid1"), kNoFailure);
    // Set after the open, so that the failure comes from the write itself.
    local.refuseWrite(kIndex, c.error);
    EXPECT_EQ(db.writeHeaders(0.0f, 5.0f, 5.0f, kTitle, kCorners), c.expected) << c.error;
    EXPECT_EQ(local.isOpen(kIndex), !c.closesFile) << c.error;
    EXPECT_EQ(local.contents(kCoordinates), Bytes{}) << "nothing after the failure";
  }
}

TEST_F(SegmentWriterTest, ClosingWritesNothingAndReleasesBothFiles) {
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  const Bytes index = indexFile();
  const Bytes coordinates = coordinateFile();
  files.refuseClose(kCoordinates, EIO);
  // The error from closing one file is reported, yet it must not keep the other from being closed:
  // no handle is left and the writer counts as closed.
  EXPECT_EQ(database.closeDatabase(), failures::kDeviceIoError);
  EXPECT_EQ(files.openHandleCount(), 0u);
  EXPECT_FALSE(database.isOpen());
  // The same counts as before the close: one index record and five coordinate records, so closing
  // stored nothing more.
  EXPECT_EQ(files.writeCount(kIndex), 1u);
  EXPECT_EQ(files.writeCount(kCoordinates), 5u);
  EXPECT_EQ(indexFile(), index);
  EXPECT_EQ(coordinateFile(), coordinates);
}

// Closing succeeds without an open data base and can be repeated, so callers need not check isOpen
// first.
TEST_F(SegmentWriterTest, CloseWithNothingOpenDoesNothing) {
  EXPECT_EQ(database.closeDatabase(), kNoFailure);
  EXPECT_EQ(database.closeDatabase(), kNoFailure);
  EXPECT_FALSE(database.isOpen());
}

TEST_F(SegmentWriterTest, ReopeningGivesFreshZeroBuffers) {
  ASSERT_EQ(database.openDatabase("grid1"), kNoFailure);
  // Puts nonzero aux values where the header has its reserved bytes. If they outlived the close,
  // the header written next would show them.
  ASSERT_EQ(database.writeIndexEntry(1.0f, 6.0f, 7.0f, 5.0f, 1.0f, 1.0f), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
  ASSERT_EQ(openAndWriteProvisionalHeaders(), kNoFailure);
  EXPECT_EQ(indexRecord(1), kProvisionalHeader);
  ASSERT_EQ(database.openDatabase("grid2"), kNoFailure);  // grid1 is closed first
  // Two handles are grid2's own files; grid1's would have made four.
  EXPECT_EQ(files.openHandleCount(), 2u);
}

}  // namespace
}  // namespace talvik
