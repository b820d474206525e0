/*
 * Checks classifyHeader on headers and file lengths made in memory, and the record number rules
 * its counts rest on. The first test compares the kind and the count faults row by row, the second
 * looks at derived numbers such as readable entries and stale runs, and the third takes
 * recordNumberFault to its limits. Lengths are in bytes, 20 to an index record and 16 to a
 * coordinate record, so 260 and 1328 are 13 and 83 records.
 */
#include "database/format/header_class.h"

#include <gtest/gtest.h>

namespace talvik {
namespace {

// The example's header (12 segments, last point record 83) with the counts
// and file lengths of each case.
struct Case {
  const char* label;
  float segments, pointHeader, last;
  std::uint64_t indexBytes, coordinateBytes;
  HeaderKind kind;
  CountFault segmentsFault, lastFault;
};

TEST(HeaderClassTest, OneDecisionForEveryCountAndLength) {
  using K = HeaderKind;
  using F = CountFault;
  const F ok = F::kNone;
  // A row that breaks two rules shows which is judged first: a point header count of 4 outranks
  // the provisional look of 0 segments and last point record 5.
  const Case cases[] = {
      {"the example", 12, 5, 83, 260, 1328, K::kComplete, ok, ok},
      {"longer, older files", 12, 5, 83, 300, 1400, K::kComplete, ok, ok},
      {"an empty grid", 0, 5, 5, 20, 80, K::kEmpty, ok, ok},
      {"provisional, index longer", 0, 5, 5, 260, 80, K::kProvisional, ok, ok},
      {"provisional, coordinates longer", 0, 5, 5, 20, 96, K::kProvisional, ok, ok},
      {"index of 6 entries", 12, 5, 83, 140, 1328, K::kShortFiles, ok, ok},
      {"coordinates of 50 records", 12, 5, 83, 260, 800, K::kShortFiles, ok, ok},
      {"segment count -3", -3, 5, 83, 260, 1328, K::kBadCounts, F::kNegative, ok},
      {"segment count 1.5", 1.5F, 5, 83, 260, 1328, K::kBadCounts, F::kNotWhole, ok},
      {"segment count 2^24", 16'777'216.0F, 5, 83, 260, 1328, K::kShortFiles, ok, ok},
      {"segment count 2^24 + 2", 16'777'218.0F, 5, 83, 260, 1328, K::kBadCounts,
       F::kBeyondExact, ok},
      {"last point record 4", 12, 5, 4, 260, 1328, K::kBadCounts, ok, F::kBelowHeader},
      {"last point record -83", 12, 5, -83, 260, 1328, K::kBadCounts, ok, F::kBelowHeader},
      {"last point record 83.5", 12, 5, 83.5F, 260, 1328, K::kBadCounts, ok, F::kNotWhole},
      {"last point record 2^25", 12, 5, 33'554'432.0F, 260, 1328, K::kBadCounts, ok,
       F::kBeyondExact},
      {"point header count 4", 12, 4, 83, 260, 1328, K::kBadCounts, ok, ok},
      {"points without segments", 0, 5, 83, 20, 1328, K::kBadCounts, ok, ok},
      {"bad counts before a provisional header", 0, 4, 5, 260, 1328, K::kBadCounts, ok, ok},
      {"index shorter than its header", 12, 5, 83, 19, 1328, K::kNotDataBase, ok, ok},
      {"coordinates shorter than theirs", 12, 5, 83, 260, 79, K::kNotDataBase, ok, ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DatabaseHeader header;
    header.segmentCount = c.segments;
    header.pointHeaderCount = c.pointHeader;
    header.lastPointRecord = c.last;
    DatabaseFiles files;
    files.indexBytes = c.indexBytes;
    files.coordinateBytes = c.coordinateBytes;
    const HeaderClass found = classifyHeader(header, files);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.complete(), c.kind == K::kComplete || c.kind == K::kEmpty);
    // classifyHeader returns before it looks at the counts of such files, so their faults mean
    // nothing.
    if (c.kind == K::kNotDataBase) continue;
    EXPECT_EQ(found.segments.fault, c.segmentsFault);
    EXPECT_EQ(found.lastPoint.fault, c.lastFault);
    // The table needs no column for this fault, as 5 is the only sound point header count.
    EXPECT_EQ(found.pointHeader.sound(), c.pointHeader == 5);
  }
}

TEST(HeaderClassTest, WhatIsShortAndWhatIsStale) {
  DatabaseHeader header;
  header.segmentCount = 12;
  header.pointHeaderCount = 5;
  header.lastPointRecord = 83;
  DatabaseFiles files;
  files.indexBytes = 140 + 3;  // 7 records and 3 bytes of an eighth
  // 1376 bytes are 86 records, three more than the last point record 83.
  files.coordinateBytes = 1328 + 48;
  const HeaderClass found = classifyHeader(header, files);
  // 12 segments need 13 records, and the index has 7.
  EXPECT_TRUE(found.indexShort);
  EXPECT_FALSE(found.coordinatesShort);
  EXPECT_EQ(found.readableSegments(), 6U);
  EXPECT_EQ(found.indexSpareBytes, 3U);
  EXPECT_EQ(found.coordinateSpareBytes, 0U);
  // An index too short for its count has nothing stale behind it, and the 3 spare bytes do not
  // make a record.
  EXPECT_TRUE(found.indexStale.empty());
  EXPECT_EQ(found.coordinateStale.first, 84U);
  EXPECT_EQ(found.coordinateStale.last, 86U);
  EXPECT_EQ(found.segments.value, 12U);
  EXPECT_EQ(found.lastPoint.value, 83U);

  // A count not whole or negative names no entries; one beyond 2^24 is
  // beyond any index, so it names every entry there is.
  header.segmentCount = 1.5F;
  EXPECT_EQ(classifyHeader(header, files).readableSegments(), 0U);
  header.segmentCount = -3;
  EXPECT_EQ(classifyHeader(header, files).readableSegments(), 0U);
  header.segmentCount = 1e30F;
  // 1e30 is a whole number as a single, so it fails for its size and not as kNotWhole.
  EXPECT_EQ(classifyHeader(header, files).readableSegments(), 6U);
}

TEST(HeaderClassTest, RecordNumbersAreWholeFromZeroUpToTwoToThe24) {
  EXPECT_EQ(recordNumberFault(0.0F), NumberFault::kNone);
  // Negative zero equals 0, so its sign bit alone does not make it kNegative.
  EXPECT_EQ(recordNumberFault(-0.0F), NumberFault::kNone);
  EXPECT_EQ(recordNumberFault(16'777'216.0F), NumberFault::kNone);
  EXPECT_EQ(recordNumberOf(16'777'216.0F), 16'777'216U);
  // 2^24 + 2 is the next single above 2^24, so the limit is tested from both sides.
  EXPECT_EQ(recordNumberFault(16'777'218.0F), NumberFault::kBeyondExact);
  EXPECT_EQ(recordNumberFault(1.5F), NumberFault::kNotWhole);
  EXPECT_EQ(recordNumberFault(2.5F), NumberFault::kNotWhole);
  EXPECT_EQ(recordNumberFault(-3.0F), NumberFault::kNegative);
  // -0.5 is both negative and not whole, and the fault given is kNotWhole.
  EXPECT_EQ(recordNumberFault(-0.5F), NumberFault::kNotWhole);
}

}  // namespace
}  // namespace talvik
