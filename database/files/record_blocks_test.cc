/*
 * Checks which reads RecordBlocks sends to its file, using an in-memory file that keeps the length
 * of each read. Every record carries its own number, so numberOf shows that the right bytes came
 * back, while readLengths shows what it took to get them.
 */
#include "database/files/record_blocks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/memory_readable_files.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::Le;

constexpr std::size_t kRecord = 16;
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::uint64_t kRecords = 100'000;

// Record r holds r in its first four bytes.
std::vector<std::uint8_t> numberedRecords() {
  std::vector<std::uint8_t> bytes(kRecords * kRecord);
  for (std::uint64_t r = 1; r <= kRecords; ++r) {
    for (int i = 0; i < 4; ++i) {
      // Lowest byte first: record 258 starts with 2, 1, 0, 0, which numberOf puts back together
      // from the last byte down.
      bytes[(r - 1) * kRecord + i] = static_cast<std::uint8_t>(r >> (8 * i));
    }
  }
  return bytes;
}

std::uint64_t numberOf(const RecordRead& read) {
  std::uint64_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | read.bytes[i];
  return n;
}

class RecordBlocksTest : public ::testing::Test {
 protected:
  RecordBlocksTest() {
    files.add("F", numberedRecords());
    file = std::move(files.openForReading("F").file);
  }
  test_support::MemoryReadableFiles files;
  std::unique_ptr<ReadableFile> file;
};

TEST_F(RecordBlocksTest, ReadingInOrderFillsWholeBlocks) {
  RecordBlocks blocks(*file, kRecord, kBlock);
  for (std::uint64_t r = 1; r <= kRecords; ++r) ASSERT_EQ(numberOf(blocks.read(r)), r);
  const auto& lengths = files.readLengths("F");
  // Rounded up: 1,600,000 bytes in blocks of 65,536 take 25 reads, the last of 27,136 bytes.
  ASSERT_EQ(lengths.size(), (kRecords * kRecord + kBlock - 1) / kBlock);
  EXPECT_EQ(lengths.front(), kBlock);
  EXPECT_EQ(lengths.back(), kRecords * kRecord % kBlock);
}

// A record out of order costs a short block; reading on from it goes back
// to whole blocks.
TEST_F(RecordBlocksTest, RecordsOutOfOrderAreReadInShortBlocks) {
  RecordBlocks blocks(*file, kRecord, kBlock);
  ASSERT_EQ(numberOf(blocks.read(1)), 1U);
  for (std::uint64_t r : {90'001U, 17U + 4096U, 50'000U, 3U}) {
    ASSERT_EQ(numberOf(blocks.read(r)), r);
  }
  const std::uint64_t shortRecords = RecordBlocks::kJumpBytes / kRecord;
  // Record 3 is still held, as the short block covers 3 to 258; record 259 follows it directly and
  // brings the whole block that ends the list.
  for (std::uint64_t r = 3; r < 3 + shortRecords + 10; ++r) ASSERT_EQ(numberOf(blocks.read(r)), r);
  EXPECT_THAT(files.readLengths("F"),
              ElementsAre(kBlock, RecordBlocks::kJumpBytes, RecordBlocks::kJumpBytes,
                          RecordBlocks::kJumpBytes, RecordBlocks::kJumpBytes, kBlock));
}

TEST_F(RecordBlocksTest, NoReadPassesTheEndOfTheFile) {
  RecordBlocks blocks(*file, kRecord, kBlock);
  // With nothing held this asks for a whole block, but only one record is left; the last read
  // below finds two left of a short block's 256.
  ASSERT_EQ(numberOf(blocks.read(kRecords)), kRecords);
  ASSERT_EQ(numberOf(blocks.read(kRecords - 300)), kRecords - 300);
  ASSERT_EQ(numberOf(blocks.read(kRecords - 1)), kRecords - 1);
  EXPECT_THAT(files.readLengths("F"), ElementsAre(kRecord,
                                                  RecordBlocks::kJumpBytes, 2 * kRecord));
  EXPECT_THAT(files.readLengths("F"), Each(Le(kBlock)));
}

}  // namespace
}  // namespace talvik
