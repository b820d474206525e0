#include "database/segments/entry_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/support/example_files.h"
#include "tests/support/memory_readable_files.h"

namespace talvik {
namespace {

using test_support::Bytes;
using test_support::MemoryReadableFiles;
using test_support::putSingle;

// 30,000 segments of two points each, more than one index block holds;
// every 997th breaks a rule (in turn: a first record that is no whole
// number, reversed records, records past the file's end).
constexpr std::uint64_t kSegments = 30'000;

std::unique_ptr<SegmentReader> openReader(MemoryReadableFiles& files) {
  Bytes index((kSegments + 1) * 20, 0);
  Bytes coordinates((5 + 2 * kSegments) * 16, 0);
  putSingle(index, 0, static_cast<float>(kSegments));
  putSingle(index, 4, 5);
  putSingle(index, 8, static_cast<float>(5 + 2 * kSegments));
  for (std::uint64_t k = 1; k <= kSegments; ++k) {
    float first = static_cast<float>(4 + 2 * k);
    float last = static_cast<float>(5 + 2 * k);
    if (k % 997 == 0) {
      switch ((k / 997) % 3) {
        case 0: first += 0.5F; break;
        case 1: first = last + 2; break;
        default: last = static_cast<float>(10 + 2 * kSegments); break;
      }
    }
    putSingle(index, k * 20, first);
    putSingle(index, k * 20 + 4, last);
    putSingle(index, k * 20 + 8, static_cast<float>(k % 7) - 3.25F);
    putSingle(index, k * 20 + 12, static_cast<float>(k));
    putSingle(index, k * 20 + 16, -static_cast<float>(k) / 8);
  }
  files.add("GRID1.NDX", std::move(index));
  files.add("GRID1.LSF", std::move(coordinates));
  std::unique_ptr<SegmentReader> reader;
  EXPECT_TRUE(SegmentReader::openByName(files, "GRID1", reader).ok());
  return reader;
}

void expectSameEntry(const SegmentEntry& a, const SegmentEntry& b) {
  EXPECT_EQ(a.segment, b.segment);
  EXPECT_EQ(a.firstPointRecord, b.firstPointRecord);
  EXPECT_EQ(a.lastPointRecord, b.lastPointRecord);
  EXPECT_EQ(a.segmentCode, b.segmentCode);
  EXPECT_EQ(a.auxValue1, b.auxValue1);
  EXPECT_EQ(a.auxValue2, b.auxValue2);
}

// In order, in runs cut short by `last`, and jumping about (as GetFeature
// and a spatial filter's runs do between the stream's reads): every entry,
// its status and its points as readEntry gives them from a reader of its
// own.
TEST(EntryRunTest, GivesWhatReadEntryGivesInOrderAndOutOfIt) {
  MemoryReadableFiles files;
  auto reader = openReader(files);
  MemoryReadableFiles ownFiles;
  auto reference = openReader(ownFiles);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reference, nullptr);

  struct Visit {
    std::uint64_t k;
    std::uint64_t last;
  };
  std::vector<Visit> visits;
  for (std::uint64_t k = 1; k <= kSegments; ++k) visits.push_back({k, kSegments});
  for (std::uint64_t k = 20'000; k <= 20'100; ++k) {
    visits.push_back({k, k <= 20'050 ? std::uint64_t{20'050} : std::uint64_t{20'100}});
  }
  for (const std::uint64_t k : {29'999ULL, 5ULL, 13'107ULL, 13'108ULL, 1ULL, 30'000ULL, 997ULL}) {
    visits.push_back({k, kSegments});
  }

  EntryRun run;
  for (const Visit& visit : visits) {
    SCOPED_TRACE("segment " + std::to_string(visit.k));
    SegmentEntry entry;
    SegmentEntry expected;
    const ReadStatus status = run.read(*reader, visit.k, visit.last, entry);
    const ReadStatus expectedStatus = reference->readEntry(visit.k, expected);
    ASSERT_EQ(status.ok(), expectedStatus.ok());
    EXPECT_EQ(status.message(), expectedStatus.message());
    expectSameEntry(entry, expected);
    std::span<const GeoPoint> block;
    std::span<const GeoPoint> expectedBlock;
    ASSERT_TRUE(reader->readPoints(block).ok());
    ASSERT_TRUE(reference->readPoints(expectedBlock).ok());
    EXPECT_EQ(block.size(), expectedBlock.size());
  }
}

}  // namespace
}  // namespace talvik
