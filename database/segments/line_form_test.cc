/*
 * Checks the line form at the three point counts where it changes, through entries that a real
 * reader has decoded.
 */
#include "database/segments/line_form.h"

#include <gtest/gtest.h>

#include "tests/support/example_reader.h"

namespace talvik {
namespace {

// Segment 2 of the example (records 8 and 9) cut to one point and to none.
TEST(LineFormTest, NoPointHasNoGeometryAndOnePointIsTakenTwice) {
  const struct {
    float last;
    LineForm form;
  } cases[] = {{9, LineForm::kAsStored}, {8, LineForm::kPointTwice}, {7, LineForm::kNoGeometry}};
  for (const auto& c : cases) {
    test_support::Bytes index = test_support::exampleIndex();
    // Only the last record number is rewritten; the first stays 8, so the ranges 8 to 9, 8 to 8
    // and 8 to 7 hold two, one and no points.
    test_support::putSingle(index, test_support::indexField(3, IndexEntryRecord::lastPointRecord), c.last);
    test_support::ExampleFiles example(index);
    auto reader = example.open();
    ASSERT_NE(reader, nullptr);
    SegmentEntry entry;
    // The empty range has to pass as ok too.
    ASSERT_TRUE(reader->readEntry(2, entry).ok());
    EXPECT_EQ(lineFormOf(entry), c.form) << c.last;
    if (c.form == LineForm::kNoGeometry) {
      EXPECT_EQ(noLineReason(reader->files(), entry),
                "GRID1.NDX record 3: segment 2 holds no point (point records 8 to 7)");
    }
  }
}

}  // namespace
}  // namespace talvik
