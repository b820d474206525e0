/*
 * Checks the writing steps that sit on SegmentWriter: the provisional header, SegmentAppender and
 * commitSegments. The tests run against an in-memory file system that records its calls and can
 * refuse a write or a sync, so they can check the order and offset of writes as well as the
 * results. The fixture opens the files and then clears the recorded calls, so each expected list
 * starts after the opening.
 */
#include "database/segments/segment_writing.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;

const CornerTable kCorners = {{{41.0, -106.0}, {40.0, -106.0}, {40.0, -105.0}, {41.0, -105.0}}};

class SegmentWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(database.openFiles("A.NDX", "A.LSF"), kNoFailure);
    files.clearCalls();
  }
  MemoryFileSystem files;
  // Declared after `files`, so it is built after the file system it is given and destroyed before
  // it.
  SegmentWriter database{files};
};

TEST_F(SegmentWritingTest, HeadersAndSegmentsAreStoredInTheCrashSafeOrder) {
  ASSERT_EQ(writeProvisionalHeader(database, "T", kCorners), kNoFailure);
  SegmentAppender appender(database);
  // The five header records take bytes 0 to 79 of the coordinate file, so these two points are
  // records 6 and 7, at offsets 80 and 96. The entry follows the 20-byte index header at offset
  // 20.
  const std::vector<GeoPoint> line = {{40.0, -106.0}, {41.0, -106.0}};
  ASSERT_EQ(appender.write(line, 5.0F, 0.0F, 0.0F), kNoFailure);
  ASSERT_EQ(commitSegments(database, appender.counts(), "T", kCorners), kNoFailure);
  EXPECT_THAT(files.calls(),
              ElementsAre("write A.NDX @0", "write A.LSF @0", "write A.LSF @16", "write A.LSF @32",
                          "write A.LSF @48", "write A.LSF @64", "sync A.LSF", "sync A.NDX",
                          "write A.LSF @80", "write A.LSF @96", "write A.NDX @20", "sync A.LSF",
                          "sync A.NDX", "write A.LSF @0", "write A.LSF @16", "write A.LSF @32",
                          "write A.LSF @48", "write A.LSF @64", "sync A.LSF", "write A.NDX @0",
                          "sync A.NDX", "syncdir ."));
  EXPECT_EQ(appender.counts().segmentCount, 1.0F);
  EXPECT_EQ(appender.counts().lastPointRecord, 7.0F);
}

TEST_F(SegmentWritingTest, AppendingContinuesBehindTheCountsItStartsFrom) {
  // With 83 records of 16 bytes in place, the next point goes to 83 * 16 = 1328. Entry 13 goes
  // behind the header and 12 entries, to 13 * 20 = 260.
  SegmentAppender appender(database, {12.0F, 83.0F});
  const std::vector<GeoPoint> line = {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}};
  ASSERT_EQ(appender.write(line, 1.0F, 2.0F, 3.0F), kNoFailure);
  EXPECT_THAT(files.calls(),
              ElementsAre("write A.LSF @1328", "write A.LSF @1344", "write A.LSF @1360",
                          "write A.NDX @260"));
  EXPECT_EQ(appender.counts().segmentCount, 13.0F);
  EXPECT_EQ(appender.counts().lastPointRecord, 86.0F);
}

TEST_F(SegmentWritingTest, AFailedSegmentLeavesTheCountsAsTheyWere) {
  SegmentAppender appender(database, {1.0F, 7.0F});
  files.refuseWrite("A.NDX", EIO);
  const std::vector<GeoPoint> line = {{1.0, 2.0}, {3.0, 4.0}};
  EXPECT_TRUE(appender.write(line, 0.0F, 0.0F, 0.0F).failed());
  EXPECT_EQ(appender.counts().segmentCount, 1.0F);
  EXPECT_EQ(appender.counts().lastPointRecord, 7.0F);
  // A value the index cannot hold fails before the entry is stored.
  files.clearRefusals();
  // 3e38 fits a float but lies above 2^127 (about 1.7e38), where the stored format ends.
  EXPECT_EQ(appender.write(line, 3e38F, 0.0F, 0.0F), failures::kOverflow);
  EXPECT_EQ(appender.counts().segmentCount, 1.0F);
}

TEST_F(SegmentWritingTest, TheRecordLimitIsTheLastExactSingle) {
  const SegmentAppender empty(database);
  // An empty data base already uses five coordinate records for its header, so five fewer points
  // than the limit still fit.
  EXPECT_TRUE(empty.fits(static_cast<std::size_t>(kMaxRecordNumber) - 5));
  EXPECT_FALSE(empty.fits(static_cast<std::size_t>(kMaxRecordNumber) - 4));
  const SegmentAppender full(database, {1.0F, static_cast<float>(kMaxRecordNumber - 2)});
  EXPECT_TRUE(full.fits(2));
  EXPECT_FALSE(full.fits(3));
}

TEST_F(SegmentWritingTest, AFailedSynchronisationStopsTheFinalHeader) {
  files.refuseSync("A.LSF", EIO);
  // The commit begins by syncing the coordinate file; when that is refused, neither the index file
  // nor a header record is touched.
  EXPECT_EQ(commitSegments(database, {1.0F, 7.0F}, "T", kCorners), failures::kDeviceIoError);
  EXPECT_THAT(files.calls(), ElementsAre("sync A.LSF"));
}

}  // namespace
}  // namespace talvik
