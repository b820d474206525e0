// Generator -> writer -> reader: the reader gives back exactly the segments
// and points that were written, compared with an independent decoding of
// the bytes and with the shape each grid must have.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "database/segments/segment_reader.h"
#include "tests/support/decoded_database.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/whole_segment.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::DatabaseBytes;
using test_support::decodeDatabase;
using test_support::DecodedDatabase;
using test_support::generated;
using test_support::MemoryReadableFiles;

// GRID1 as generated() leaves it, opened by the reader.
std::unique_ptr<SegmentReader> generateAndOpen(
    std::initializer_list<GridSpec> specs, DecodedDatabase& decoded,
    const std::function<void(MemoryFileSystem&)>& beforeLast = {}) {
  const DatabaseBytes written = generated(specs, beforeLast);
  decoded = decodeDatabase(written.index, written.coordinates);
  MemoryReadableFiles files;
  files.add("GRID1.NDX", written.index);
  files.add("GRID1.LSF", written.coordinates);
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus status = SegmentReader::openByName(files, "grid1", reader);
  EXPECT_TRUE(status.ok()) << status.message();
  return reader;
}

// Every segment the reader streams equals the independent decoding of its
// entry and of its point records.
void expectSameAsDecoded(SegmentReader& reader, const DecodedDatabase& decoded,
                         std::uint64_t segments) {
  ASSERT_EQ(reader.segmentCount(), segments);
  EXPECT_EQ(reader.header().segmentCount, decoded.segmentCount);
  EXPECT_EQ(reader.header().lastPointRecord, decoded.lastPointRecord);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reader.header().corners[i].latitude, decoded.records[i].latitude);
    EXPECT_EQ(reader.header().corners[i].longitude, decoded.records[i].longitude);
  }
  Segment segment;
  ReadStatus status;
  std::uint64_t k = 0;
  while (nextSegment(reader, segment, status)) {
    ASSERT_TRUE(status.ok()) << status.message();
    const test_support::DecodedEntry& entry = decoded.entries[k++];
    ASSERT_EQ(segment.entry.segment, k);
    EXPECT_EQ(segment.entry.firstPointRecord, entry.firstPointRecord);
    EXPECT_EQ(segment.entry.lastPointRecord, entry.lastPointRecord);
    EXPECT_EQ(segment.entry.segmentCode, entry.segmentCode);
    EXPECT_EQ(segment.entry.auxValue1, entry.auxValue1);
    EXPECT_EQ(segment.entry.auxValue2, entry.auxValue2);
    const auto first = static_cast<std::size_t>(entry.firstPointRecord);
    ASSERT_EQ(segment.points.size(), static_cast<std::size_t>(entry.lastPointRecord) - first + 1);
    for (std::size_t p = 0; p < segment.points.size(); ++p) {
      EXPECT_EQ(segment.points[p].latitude, decoded.records[first + p - 2].latitude);
      EXPECT_EQ(segment.points[p].longitude, decoded.records[first + p - 2].longitude);
    }
  }
  EXPECT_EQ(k, segments);
}

TEST(GraticuleReadBackTest, GivesBackEveryGridAsWritten) {
  for (const test_support::SampleGrid& grid : test_support::sampleGrids()) {
    SCOPED_TRACE(grid.label);
    DecodedDatabase decoded;
    auto reader = generateAndOpen({grid.spec}, decoded);
    ASSERT_NE(reader, nullptr);
    expectSameAsDecoded(*reader, decoded, static_cast<std::uint64_t>(grid.segmentCount));
    EXPECT_EQ(reader->header().title, grid.spec.title);
    const CornerTable corners = cornersOfBox(grid.spec);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(reader->header().corners[i].latitude, corners[i].latitude);
      EXPECT_EQ(reader->header().corners[i].longitude, corners[i].longitude);
    }
    // Meridian pieces first (two points on one longitude), then parallel
    // pieces (their points on one latitude), following each other.
    const std::int64_t meridianPieces = grid.meridians * grid.piecesPerMeridian;
    reader->rewind();
    Segment segment;
    ReadStatus status;
    float expectedFirst = 6;
    for (std::int64_t k = 1; nextSegment(*reader, segment, status); ++k) {
      EXPECT_EQ(segment.entry.firstPointRecord, expectedFirst);
      expectedFirst = segment.entry.lastPointRecord + 1;
      const bool meridian = k <= meridianPieces;
      ASSERT_EQ(static_cast<std::int64_t>(segment.points.size()),
                meridian ? 2 : grid.pointsPerPiece);
      for (const GeoPoint& point : segment.points) {
        if (meridian) {
          EXPECT_EQ(point.longitude, segment.points[0].longitude);
        } else {
          EXPECT_EQ(point.latitude, segment.points[0].latitude);
        }
      }
    }
    EXPECT_EQ(static_cast<std::int64_t>(reader->header().lastPointRecord), grid.lastPointRecord);
  }
}

// Written over a longer data base, the files keep the older records behind
// the new counts; the reader goes by the counts.
TEST(GraticuleReadBackTest, IgnoresTheStaleTailOfALongerDataBase) {
  const GridSpec longer = test_support::sampleGrids()[1].spec;  // 17 segments, 111 records
  DecodedDatabase decoded;
  auto reader = generateAndOpen({longer, test_support::workedExample()}, decoded);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->files().indexRecords(), 18U);
  EXPECT_EQ(reader->files().coordinateRecords(), 111U);
  expectSameAsDecoded(*reader, decoded, 12);
}

// A run that failed midway leaves the provisional header (0 segments, last
// record 5) in front of the records it stored: the reader streams nothing.
TEST(GraticuleReadBackTest, ProvisionalHeaderGivesNoSegments) {
  DecodedDatabase decoded;
  auto reader = generateAndOpen({test_support::workedExample()}, decoded, [](MemoryFileSystem& fs) {
    fs.limitWrites("GRID1.LSF", 14 * 16);
  });
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->header().segmentCount, 0.0F);
  EXPECT_EQ(reader->header().lastPointRecord, 5.0F);
  EXPECT_EQ(reader->files().indexRecords(), 5U);
  EXPECT_EQ(reader->files().coordinateRecords(), 14U);
  expectSameAsDecoded(*reader, decoded, 0);
}

}  // namespace
}  // namespace talvik
