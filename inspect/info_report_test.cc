/*
 * Checks the wording of the info report on a small example data base held in memory. infoOf
 * carries a pair of byte buffers through the reader and the report into a string. One test
 * compares the whole report; the other damages, cuts or extends copies of the example and looks
 * for fragments that must or must not appear.
 */
#include "inspect/info_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/example_reader.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test_support::Bytes;
using test_support::ExampleFiles;
using test_support::putDouble;
using test_support::putSingle;

// The example is declared before the reader, so it is destroyed after it. The reader is used
// without a check, so the buffers must be ones that still open.
std::string infoOf(Bytes index, Bytes coordinates) {
  ExampleFiles example(std::move(index), std::move(coordinates));
  auto reader = example.open();
  test_support::StringSink out;
  writeInfoReport(*reader, out);
  return out.text;
}

// Compares the full text, so a change to the order of lines, a label or the padding fails here.
// The sizes agree with the counts: 260 bytes in index records of 20 are the header and 12 entries,
// and 1328 bytes in coordinate records of 16 are 5 header records and 78 points.
TEST(InfoReportTest, TheExample) {
  EXPECT_EQ(infoOf(test_support::exampleIndex(), test_support::exampleCoordinates()),
            "title:      GRID1\n"
            "box:        40°00'00\"N to 41°00'00\"N, 106°00'00\"W to 105°00'00\"W\n"
            "            40 to 41, -106 to -105 (decimal degrees)\n"
            "corners:    north-west 41°00'00\"N 106°00'00\"W (41, -106)\n"
            "            south-west 40°00'00\"N 106°00'00\"W (40, -106)\n"
            "            south-east 40°00'00\"N 105°00'00\"W (40, -105)\n"
            "            north-east 41°00'00\"N 105°00'00\"W (41, -105)\n"
            "files:      GRID1.NDX 260 bytes, 13 records; GRID1.LSF 1328 bytes, 83 records\n"
            "segments:   12\n"
            "points:     78 in coordinate records 6 to 83\n"
            "header:     complete\n"
            "stale tail: none\n"
            "spacings:   0°30'00\" in latitude, 0°30'00\" in longitude (a graticule)\n");
}

TEST(InfoReportTest, HeaderStatesStaleTailsAndWhatIsNoGraticule) {
  // Each case edits the files through a plain function pointer, so its lambda can capture nothing.
  // notShown guards against a report that contradicts itself, such as one that calls a short index
  // complete.
  struct Case {
    const char* name;
    void (*edit)(Bytes& index, Bytes& coordinates);
    std::vector<const char*> shown;
    std::vector<const char*> notShown;
  } const cases[] = {
      {"provisional",
       [](Bytes& index, Bytes&) {
         // In the index header the segment count is at byte 0, the point header count at 4 and the
         // last point record at 8. With 0 and 5 here, all 12 entries and all 78 points lie behind
         // the counts.
         putSingle(index, 0, 0);
         putSingle(index, 8, 5);
       },
       {"segments:   0\n", "points:     none\n",
        "header:     provisional header (0 segments, last point record 5) in front of further "
        "records: the run",
        "stale tail: GRID1.NDX records 2 to 13, GRID1.LSF records 6 to 83 (behind"},
       {"spacings"}},
      {"longer, older files",
       [](Bytes& index, Bytes& coordinates) {
         // 40 bytes are two more index records, 14 and 15, and 48 bytes are three more coordinate
         // records, 84 to 86. The header's counts are unchanged, so the graticule is still found.
         index.resize(index.size() + 40);
         coordinates.resize(coordinates.size() + 48);
       },
       {"header:     complete\n",
        "stale tail: GRID1.NDX records 14 to 15, GRID1.LSF records 84 to 86 (behind",
        "spacings:   0°30'00\""},
       {}},
      {"damaged", [](Bytes& index, Bytes&) { putSingle(index, 4, 4); },
       {"header:     damaged (point header count 4, last point record 83)"}, {"spacings"}},
      {"index of 6 entries", [](Bytes& index, Bytes&) { index.resize(140); },
       {"segments:   12 in the header, 6 in GRID1.NDX\n",
        "header:     incomplete: GRID1.NDX: 7 records are too few for the header's 12 segments: "
        "see talvik-db check\n"},
       {"header:     complete"}},
      {"index of its header alone", [](Bytes& index, Bytes&) { index.resize(20); },
       {"header:     incomplete: GRID1.NDX: 1 record is too few for the header's 12 segments: "
        "see talvik-db check\n"},
       {"header:     complete"}},
      {"coordinates of 50 records", [](Bytes&, Bytes& coordinates) { coordinates.resize(800); },
       {"header:     incomplete: GRID1.LSF: 50 records are too few for the header's last point "
        "record 83: see talvik-db check\n"},
       {"header:     complete"}},
      {"no segments",
       [](Bytes& index, Bytes& coordinates) {
         // Cuts both files to their headers. The counts are those of the provisional case; only
         // the lack of further records makes this header complete.
         index.resize(20);
         coordinates.resize(80);
         putSingle(index, 0, 0);
         putSingle(index, 8, 5);
       },
       {"files:      GRID1.NDX 20 bytes, 1 record; GRID1.LSF 80 bytes, 5 records\n",
        "segments:   0\n", "header:     complete, with no segments: an empty grid, or a run "
        "that stopped before its first segment (the files cannot tell them apart)\n",
        "stale tail: none\n"},
       {"provisional"}},
      {"one segment of one point",
       [](Bytes& index, Bytes& coordinates) {
         // Leaves the header and one entry in the index, and the 5 header records and one point
         // among the coordinates. The counts and the entry are then set to match, with 6 as the
         // only point record.
         index.resize(40);
         coordinates.resize(96);
         putSingle(index, 0, 1);
         putSingle(index, 8, 6);
         putSingle(index, 24, 6);
       },
       {"files:      GRID1.NDX 40 bytes, 2 records; GRID1.LSF 96 bytes, 6 records\n",
        "segments:   1\n", "points:     1 in coordinate record 6\n", "header:     complete\n"},
       {}},
      {"segment count 2^24 + 2", [](Bytes& index, Bytes&) { putSingle(index, 0, 16'777'218.0F); },
       {"segments:   16777218 in the header\n", "header:     damaged"}, {"complete"}},
      {"0 segments before the points of 12", [](Bytes& index, Bytes&) { putSingle(index, 0, 0); },
       {"header:     damaged (point header count 5, last point record 83)"},
       {"header:     complete"}},
      {"no graticule", [](Bytes&, Bytes& coordinates) { putDouble(coordinates, 6 * 16 + 8, -105.9); },
       {"header:     complete\n"}, {"spacings"}},
  };
  // The last case moves the longitude in coordinate record 7, at byte 6 * 16, to -105.9. The first
  // segment then no longer keeps to one longitude, so the spacings line must vanish while the
  // header stays complete.
  for (const Case& c : cases) {
    // Fresh copies for each case keep one edit from reaching the next.
    Bytes index = test_support::exampleIndex(), coordinates = test_support::exampleCoordinates();
    c.edit(index, coordinates);
    const std::string info = infoOf(index, coordinates);
    // EXPECT rather than ASSERT lets the remaining fragments and cases run after a failure, and
    // the case's name tells which one failed.
    for (const char* part : c.shown) EXPECT_THAT(info, HasSubstr(part)) << c.name;
    for (const char* part : c.notShown) EXPECT_THAT(info, Not(HasSubstr(part))) << c.name;
  }
}

}  // namespace
}  // namespace talvik
