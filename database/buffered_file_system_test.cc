/*
 * Checks the buffering layer against an in-memory file system that logs its calls. One test
 * compares a whole data base written with and without buffers, and the others follow single files
 * through a refused write and a cut. The log shows when buffered bytes are handed on, which the
 * file contents alone would not.
 */
#include "database/buffered_file_system.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/segment_writing.h"
#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};

// The same data base written straight and through the buffers.
void writeExample(FileSystem& files) {
  SegmentWriter database(files);
  // A failed ASSERT returns from this helper only; the calling test goes on and compares what was
  // written.
  ASSERT_EQ(database.openFiles("A.NDX", "A.LSF"), kNoFailure);
  ASSERT_EQ(writeProvisionalHeader(database, "T", kCorners), kNoFailure);
  SegmentAppender appender(database);
  // The records of 3,000 lines stay under the 1 MiB buffer in each file, so each file needs a
  // single write for them.
  for (int i = 0; i < 3000; ++i) {
    const std::vector<GeoPoint> line = {{i * 0.5, -i * 0.25}, {i * 0.5 + 1, 7.0}, {3.0, 4.0}};
    ASSERT_EQ(appender.write(line, static_cast<float>(i), 1.0F, 2.0F), kNoFailure);
  }
  // Comes after the last line, when the appender's counts are complete, and goes back to offset 0
  // over the provisional header.
  ASSERT_EQ(writeFinalHeader(database, appender.counts(), "T", kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
}

TEST(BufferedFileSystemTest, WritesTheSameBytesInFewWritesInTheSameOrder) {
  MemoryFileSystem straight;
  writeExample(straight);
  MemoryFileSystem below;
  BufferedFileSystem buffered(below);
  writeExample(buffered);
  EXPECT_EQ(below.contents("A.NDX"), straight.contents("A.NDX"));
  EXPECT_EQ(below.contents("A.LSF"), straight.contents("A.LSF"));
  // Each file's buffer is handed on in one write before its sync: the
  // provisional header, the 9,000 points and 3,000 entries, the final header.
  EXPECT_THAT(below.calls(),
              ElementsAre("create A.NDX", "lock A.NDX", "create A.LSF", "lock A.LSF",
                          "write A.LSF @0", "sync A.LSF", "write A.NDX @0", "sync A.NDX",
                          "write A.LSF @80", "sync A.LSF", "write A.NDX @20", "sync A.NDX",
                          "write A.LSF @0", "sync A.LSF", "write A.NDX @0", "sync A.NDX",
                          "syncdir .", "close A.LSF", "close A.NDX"));
}

TEST(BufferedFileSystemTest, AFullMediumIsReportedWhenTheBufferIsHandedOn) {
  MemoryFileSystem below;
  BufferedFileSystem buffered(below);
  OpenedWritable file = buffered.createExclusive("A.LSF");
  ASSERT_EQ(file.error, 0);
  // Room for the first record and 4 bytes of the second.
  below.limitWrites("A.LSF", 20);
  const Bytes record(16, 0xAB);
  // Counted as written although the bytes are only in the buffer, so the full medium does not show
  // yet.
  EXPECT_EQ(file.file->writeAt(0, record).written, 16u);
  EXPECT_EQ(file.file->writeAt(16, record).written, 16u);
  // The buffer goes out as one block of 32 bytes, of which 20 fit; the sync reports the rest as
  // ENOSPC.
  EXPECT_EQ(file.file->sync(), ENOSPC);
  EXPECT_EQ(below.contents("A.LSF").size(), 20u);
  below.refuseWrite("A.LSF", EIO);
  // The failed sync emptied the buffer, so this record starts a new one and does not meet the
  // refusal.
  EXPECT_EQ(file.file->writeAt(32, record).written, 16u);
  // The buffer ends at 32 + 16 = 48, so offset 100 forces it out first. Its refusal is reported
  // here, and this call's own bytes are not taken.
  const WriteResult handedOn = file.file->writeAt(100, record);  // not behind the buffer
  EXPECT_EQ(handedOn.error, EIO);
  EXPECT_EQ(handedOn.written, 0u);
}

// A cut drops the buffered bytes from its length on and hands the rest on
// first: the file below ends where the cut says, whatever was buffered.
TEST(BufferedFileSystemTest, ACutDropsTheBufferedBytesBehindIt) {
  const struct {
    std::uint64_t length;
    std::vector<std::string> calls;
  } cases[] = {
      {40, {"write A.LSF @32", "truncate A.LSF 40"}},  // within the buffer
      {16, {"truncate A.LSF 16"}},                     // before it
  };
  // The two records fill the buffer for offsets 32 to 63. A cut at 40 keeps 40 - 32 = 8 bytes,
  // which are written first; a cut at 16 lies before the buffer, so nothing is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    MemoryFileSystem below;
    // Bytes already in the file, so that the cut at 16 has to shorten the file below as well.
    below.addFile("A.LSF", Bytes(32, 0x11));
    BufferedFileSystem buffered(below);
    OpenedWritable file = buffered.open("A.LSF", OpenAccess::kReadWrite);
    ASSERT_EQ(file.error, 0);
    below.clearCalls();
    ASSERT_EQ(file.file->writeAt(32, Bytes(16, 0xAB)).written, 16u);
    ASSERT_EQ(file.file->writeAt(48, Bytes(16, 0xCD)).written, 16u);
    ASSERT_EQ(file.file->truncate(c.length), 0);
    // The cut left the buffer empty, so the sync adds no write to the log.
    ASSERT_EQ(file.file->sync(), 0);
    EXPECT_EQ(below.contents("A.LSF").size(), c.length);
    std::vector<std::string> calls = c.calls;
    calls.push_back("sync A.LSF");
    EXPECT_EQ(below.calls(), calls);
  }
}

}  // namespace
}  // namespace talvik
