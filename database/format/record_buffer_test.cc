/*
 * Compares the buffer's whole contents rather than single fields, so a byte written outside a
 * field fails a test just as a wrong byte inside it does.
 */
#include "database/format/record_buffer.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace talvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const RecordBuffer& buffer) {
  return Bytes(buffer.bytes().begin(), buffer.bytes().end());
}

TEST(RecordBuffer, StartsZeroFilledAtItsLength) {
  EXPECT_EQ(bytesOf(RecordBuffer(kIndexRecordLength)), Bytes(20, 0));
  EXPECT_EQ(bytesOf(RecordBuffer(kCoordinateRecordLength)), Bytes(16, 0));
}

TEST(RecordBuffer, PlacesOnlyTheFieldsBytes) {
  RecordBuffer buffer(kIndexRecordLength);
  ASSERT_EQ(buffer.placeSingle(IndexEntryRecord::auxValue1, 1.0f), kNoFailure);
  // This field is bytes 8 to 11, right before auxValue1 at 12 to 15, so 83 (0, 0, 0x26, 0x87) must
  // end exactly where 1 begins.
  ASSERT_EQ(buffer.placeSingle(IndexHeaderRecord::lastPointRecord, 83.0f), kNoFailure);
  EXPECT_EQ(bytesOf(buffer), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x26, 0x87,
                                    0, 0, 0, 0x81, 0, 0, 0, 0}));
}

TEST(RecordBuffer, FailedPlacementLeavesTheBufferUnchanged) {
  RecordBuffer buffer(kCoordinateRecordLength);
  ASSERT_EQ(buffer.placeDouble(PointRecord::longitude, -105.0), kNoFailure);
  const Bytes before = bytesOf(buffer);
  // 1e39 lies above 2^127, about 1.7e38, so encoding fails and the bytes of -105 must survive.
  EXPECT_EQ(buffer.placeDouble(PointRecord::longitude, 1e39), failures::kOverflow);
  EXPECT_EQ(bytesOf(buffer), before);
}

TEST(RecordBuffer, TextIsCutOrBlankPadded) {
  RecordBuffer buffer(kCoordinateRecordLength);
  buffer.placeText(TitleRecord::title, "GRID1");
  EXPECT_EQ(bytesOf(buffer), (Bytes{'G', 'R', 'I', 'D', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' '}));
  // These 19 characters lose Q, R and S to the 16-byte field, and no blank of the earlier title
  // remains.
  buffer.placeText(TitleRecord::title, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(bytesOf(buffer), (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                                    'M', 'N', 'O', 'P'}));
}

}  // namespace
}  // namespace talvik
