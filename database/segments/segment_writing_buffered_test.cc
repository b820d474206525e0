/*
 * Writes one example data base twice, once directly into an in-memory file system and once through
 * BufferedFileSystem on top of another, and compares the two. writeExample runs the whole path:
 * open, provisional header, appended segments, commit, close. The bytes of both files are compared
 * first, then the calls that reach the lower file system, which show writes being merged without
 * crossing a sync.
 */
#include "database/segments/segment_writing.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/files/buffered_file_system.h"
#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;

const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};

// The same data base written straight and through the buffers.
void writeExample(FileSystem& files) {
  SegmentWriter database(files);
  ASSERT_EQ(database.openFiles("A.NDX", "A.LSF"), kNoFailure);
  ASSERT_EQ(writeProvisionalHeader(database, "T", kCorners), kNoFailure);
  SegmentAppender appender(database);
  for (int i = 0; i < 3000; ++i) {
    // Two of the three points change with i, so a segment out of place shows in the byte
    // comparison: i = 2 gives (1, -0.5), (2, 7) and (3, 4).
    const std::vector<GeoPoint> line = {{i * 0.5, -i * 0.25}, {i * 0.5 + 1, 7.0}, {3.0, 4.0}};
    ASSERT_EQ(appender.write(line, static_cast<float>(i), 1.0F, 2.0F), kNoFailure);
  }
  ASSERT_EQ(commitSegments(database, appender.counts(), "T", kCorners), kNoFailure);
  ASSERT_EQ(database.closeDatabase(), kNoFailure);
}

TEST(BufferedSegmentWritingTest, WritesTheSameBytesInFewWritesInTheSameOrder) {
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

}  // namespace
}  // namespace talvik
