#include "database/format/entry_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace talvik {
namespace {

// The first rule an entry breaks against a coordinate file of 83 records,
// in the words the reader and the checker both give.
TEST(EntryRecordsTest, TheFirstRuleBrokenAndItsWords) {
  const struct {
    float first, last;
    const char* text;  // "" when the points can be read
  } cases[] = {
      {6, 7, ""},
      {8, 7, ""},  // empty
      {83, 83, ""},
      {7.5F, 6, "first point record 7.5 is not a whole number"},
      {0, 6, "first point record 0 is below 1"},
      {6, -8, "last point record -8 is below 1"},
      {6, 1e30F, "last point record 1e+30 is beyond 16777216, the last whole number a single "
                 "holds exactly"},
      {std::numeric_limits<float>::quiet_NaN(), 6, "first point record nan is not a whole number"},
      {8, 6, "point records 8 to 6 are reversed"},
      {73, 84, "point records 73 to 84 run past the end of GRID1.LSF (83 records)"},
      // An empty range just behind the last record names none beyond it,
      // but starts there: the reader reads no such entry.
      {84, 83, "point records 84 to 83 run past the end of GRID1.LSF (83 records)"},
      {90, 80, "point records 90 to 80 are reversed"},
  };
  for (const auto& c : cases) {
    SegmentEntry entry;
    entry.segment = 2;
    entry.firstPointRecord = c.first;
    entry.lastPointRecord = c.last;
    const EntryFault fault = entryRecords(entry, 83).fault();
    const std::string text =
        fault == EntryFault::kNone ? "" : entryFaultText(fault, entry, "GRID1.LSF", 83);
    EXPECT_EQ(text, c.text) << c.first << " " << c.last;
  }
}

}  // namespace
}  // namespace talvik
