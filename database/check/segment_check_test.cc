/*
 * Runs the checker over in-memory data bases and compares its findings as text lines. A table of
 * edits to a sound example fixes wording, order and counts, and the same bytes go through
 * ErrorCheck to show that a streaming program counts the same errors. Truncated and random files
 * show that the check gets through to its end, and a larger generated data base that splitting the
 * work changes no finding. WarningRuns is tried by itself at the end. check() and checkSplit() set
 * up their files and reader anew on each call, so no case sees what another left.
 */
#include "database/check/segment_check.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/check/error_check.h"
#include "tests/support/example_files.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/whole_segment.h"

namespace talvik {
namespace {

using test_support::Bytes;
using test_support::exampleCoordinates;
using test_support::exampleIndex;
using test_support::putDouble;
using test_support::putSingle;

// What one pass over a data base gave. opened stays false when the reader refuses the files, and
// the table test then skips the comparison with the streaming check.
struct Checked {
  std::vector<std::string> lines;
  CheckCounts counts;
  bool opened = false;
};

// Opens GRID1 over the bytes and checks it; a data base the reader refuses
// as corrupt gives that one finding.
Checked check(const Bytes& index, const Bytes& coordinates) {
  test_support::MemoryReadableFiles files;
  files.add("GRID1.NDX", index);
  files.add("GRID1.LSF", coordinates);
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, "GRID1", reader);
  Checked checked;
  if (!opened.ok()) {
    EXPECT_EQ(opened.kind, ReadStatus::Kind::kCorrupt) << opened.message();
    checked.lines.push_back(findingOfOpenFailure(opened).line());
    // checkDatabase() never runs on this path, so the count is set by hand. The callers compare
    // counts.errors with the error lines, or with zero, for refused files too.
    checked.counts.errors = 1;
    return checked;
  }
  checked.opened = true;
  const ReadStatus status = checkDatabase(
      *reader, [&](const Finding& f) { checked.lines.push_back(f.line()); }, checked.counts);
  // Findings are no failure: however corrupt the bytes, the status has to stay ok, since these
  // files refuse no read.
  EXPECT_TRUE(status.ok()) << status.message();
  return checked;
}

// What a program that streams the segments once names (ErrorCheck): the
// errors handed on, and how many it counted.
Checked streamedErrors(const Bytes& index, const Bytes& coordinates) {
  test_support::MemoryReadableFiles files;
  files.add("GRID1.NDX", index);
  files.add("GRID1.LSF", coordinates);
  std::unique_ptr<SegmentReader> reader;
  Checked streamed;
  if (!SegmentReader::openByName(files, "GRID1", reader).ok()) return streamed;
  streamed.opened = true;
  ErrorCheck errors(*reader, [&](const Finding& f, bool) { streamed.lines.push_back(f.line()); });
  // The three steps follow the order of the files: the header first, then each entry as it streams
  // by, then what lies behind the last segment.
  errors.checkHeader();
  Segment segment;
  ReadStatus status;
  std::uint64_t k = 0;
  // status goes to checkEntry() with the entry instead of ending the loop, so an error in one
  // segment does not hide those after it. k ends as the number of segments streamed, which the
  // trailing check is given.
  while (nextSegment(*reader, segment, status)) {
    errors.checkEntry(segment.entry, status);
    ++k;
  }
  errors.checkTrailingRecords(k);
  streamed.counts.errors = errors.errors();
  return streamed;
}

// Byte offsets of fields in the example's files.
constexpr std::size_t entry(std::size_t segment, std::size_t field) { return segment * 20 + field; }
// Point records count from 1, so the longitude of record 5 lies at 4 * 16 + 8 = byte 72. entry()
// subtracts nothing: the header fills the first 20 bytes of the index, so segment 1 starts at byte
// 20 and is index record 2.
constexpr std::size_t point(std::size_t record, std::size_t field) { return (record - 1) * 16 + field; }
// Offsets inside an entry, whose two record numbers are 4-byte singles, and inside a point, whose
// two coordinates are 8-byte doubles.
constexpr std::size_t kFirst = 0, kLast = 4, kLatitude = 0, kLongitude = 8;

// One row of the table. edit changes copies of the example's files in place and may resize them;
// lines must name follow-on findings as well, since the whole list is compared.
struct EditCase {
  const char* label;
  std::function<void(Bytes& index, Bytes& coordinates)> edit;
  std::vector<std::string> lines;  // every finding, in order
};

TEST(SegmentCheckTest, NamesEveryInconsistencyOfAnEditedExample) {
  // Expected by two cases: one keeps further records in both files, the other in the coordinate
  // file alone.
  const std::string provisional =
      "GRID1.NDX record 1: error: provisional header (0 segments, last point record 5) in front "
      "of further records: incomplete: the run that wrote it did not finish, or an empty data "
      "base was written over an older one";
  // The example has 13 index records (260 bytes) for 12 segments and 83 point records (1328
  // bytes). One edit can bring several lines: 1320 bytes are 82.5 point records, so the length,
  // the header's count and the last segment's range each give an error. Segment 2 starts at record
  // 8. Ending it at 7 makes the range empty and leaves records 8 to 9 to be named as a gap before
  // segment 3, while ending it at 6 gives the one line about a reversed range.
  const EditCase cases[] = {
      {"the example as written", [](Bytes&, Bytes&) {}, {}},
      {"index one byte longer", [](Bytes& i, Bytes&) { i.push_back(0); },
       {"GRID1.NDX: error: 261 bytes are not a whole number of 20-byte records"}},
      {"coordinates 8 bytes short", [](Bytes&, Bytes& c) { c.resize(1320); },
       {"GRID1.LSF: error: 1320 bytes are not a whole number of 16-byte records",
        "GRID1.LSF: error: 82 records are too few for the header's last point record 83",
        "GRID1.NDX record 13: error: point records 73 to 83 run past the end of GRID1.LSF (82 "
        "records)"}},
      {"index one entry short", [](Bytes& i, Bytes&) { i.resize(240); },
       {"GRID1.NDX: error: 12 records are too few for the header's 12 segments"}},
      {"point header count 4", [](Bytes& i, Bytes&) { putSingle(i, 4, 4); },
       {"GRID1.NDX record 1: error: point header count is 4, not 5"}},
      {"segment count 12.5", [](Bytes& i, Bytes&) { putSingle(i, 0, 12.5F); },
       {"GRID1.NDX record 1: error: segment count 12.5 is not a whole number"}},
      {"segment count -1", [](Bytes& i, Bytes&) { putSingle(i, 0, -1); },
       {"GRID1.NDX record 1: error: segment count -1 is negative"}},
      {"segment count 2^24 + 2", [](Bytes& i, Bytes&) { putSingle(i, 0, 16'777'218.0F); },
       {"GRID1.NDX record 1: error: segment count 16777218 is beyond 16777216, the last whole "
        "number a single holds exactly"}},
      {"last point record 2^25", [](Bytes& i, Bytes&) { putSingle(i, 8, 33'554'432.0F); },
       {"GRID1.NDX record 1: error: last point record 33554432 is beyond 16777216, the last "
        "whole number a single holds exactly"}},
      {"no segments: an empty grid or a run stopped before its first segment",
       [](Bytes& i, Bytes& c) {
         // Both files are cut to their header records, 20 bytes and 5 * 16 = 80 bytes. With
         // nothing behind them, 0 segments and last record 5 are a mere warning; with records left
         // over, the same header is the provisional one and an error.
         i.resize(20);
         c.resize(80);
         putSingle(i, 0, 0);
         putSingle(i, 8, 5);
       },
       {"GRID1.NDX record 1: warning: no segments: an empty grid, or a run that stopped before "
        "its first segment (the files cannot tell them apart)"}},
      {"segment count 11",
       [](Bytes& i, Bytes&) { putSingle(i, 0, 11); },
       {"GRID1.NDX record 1: error: records 73 to 83 behind the last segment belong to no "
        "segment",
        "GRID1.NDX record 13: warning: stale records behind the header's 11 segments, left by an "
        "older, longer data base"}},
      {"0 segments before the points of 12", [](Bytes& i, Bytes&) { putSingle(i, 0, 0); },
       {"GRID1.NDX record 1: error: records 6 to 83 behind the last segment belong to no segment",
        "GRID1.NDX records 2 to 13: warning: stale records behind the header's 0 segments, left "
        "by an older, longer data base"}},
      {"last point record 83.5", [](Bytes& i, Bytes&) { putSingle(i, 8, 83.5F); },
       {"GRID1.NDX record 1: error: last point record 83.5 is not a whole number"}},
      {"last point record 4", [](Bytes& i, Bytes&) { putSingle(i, 8, 4); },
       {"GRID1.NDX record 1: error: last point record 4 is below 5, the records ahead of the "
        "points"}},
      {"last point record 80", [](Bytes& i, Bytes&) { putSingle(i, 8, 80); },
       {"GRID1.NDX record 13: error: point records 73 to 83 lie outside 6 to 80",
        "GRID1.LSF records 81 to 83: warning: stale records behind the header's last point "
        "record 80, left by an older, longer data base"}},
      {"last point record 90", [](Bytes& i, Bytes&) { putSingle(i, 8, 90); },
       {"GRID1.LSF: error: 83 records are too few for the header's last point record 90",
        "GRID1.NDX record 1: error: records 84 to 90 behind the last segment belong to no "
        "segment"}},
      {"provisional header",
       [](Bytes& i, Bytes&) {
         // Both numbers are needed for the provisional finding. With 0 segments but the last
         // record still 83, as in an earlier case, the points count as belonging to no segment and
         // the index entries as stale.
         putSingle(i, 0, 0);
         putSingle(i, 8, 5);
       },
       {provisional}},
      {"provisional header, coordinates only",
       [](Bytes& i, Bytes&) {
         // The index now ends with its header, but the 78 point records behind the first five are
         // enough to make the header provisional.
         i.resize(20);
         putSingle(i, 0, 0);
         putSingle(i, 8, 5);
       },
       {provisional}},
      {"first point record 7.5", [](Bytes& i, Bytes&) { putSingle(i, entry(2, kFirst), 7.5F); },
       {"GRID1.NDX record 3: error: first point record 7.5 is not a whole number"}},
      {"last point record 0", [](Bytes& i, Bytes&) { putSingle(i, entry(2, kLast), 0); },
       {"GRID1.NDX record 3: error: last point record 0 is below 1"}},
      {"empty range", [](Bytes& i, Bytes&) { putSingle(i, entry(2, kLast), 7); },
       {"GRID1.NDX record 3: error: point records 8 to 7: the range is empty",
        "GRID1.NDX record 4: error: records 8 to 9 before this segment's points belong to no "
        "segment"}},
      {"reversed range", [](Bytes& i, Bytes&) { putSingle(i, entry(2, kLast), 6); },
       {"GRID1.NDX record 3: error: point records 8 to 6 are reversed"}},
      {"first segment from record 4", [](Bytes& i, Bytes&) { putSingle(i, entry(1, kFirst), 4); },
       {"GRID1.NDX record 2: error: point records 4 to 7 lie outside 6 to 83"}},
      {"first segment from record 7", [](Bytes& i, Bytes&) { putSingle(i, entry(1, kFirst), 7); },
       {"GRID1.NDX record 2: error: record 6 before this segment's points belongs to no segment",
        "GRID1.NDX record 2: warning: a segment of a single point is no line"}},
      {"overlap", [](Bytes& i, Bytes&) { putSingle(i, entry(3, kFirst), 9); },
       {"GRID1.NDX record 4: error: point records 9 to 11 overlap segment 2, which ends at "
        "record 9"}},
      {"gap", [](Bytes& i, Bytes&) { putSingle(i, entry(3, kFirst), 11); },
       {"GRID1.NDX record 4: error: record 10 before this segment's points belongs to no "
        "segment",
        "GRID1.NDX record 4: warning: a segment of a single point is no line"}},
      {"last segment past the end", [](Bytes& i, Bytes&) { putSingle(i, entry(12, kLast), 90); },
       {"GRID1.NDX record 13: error: point records 73 to 90 lie outside 6 to 83",
        "GRID1.NDX record 13: error: point records 73 to 90 run past the end of GRID1.LSF (83 "
        "records)"}},
      {"last segment beyond the file", [](Bytes& i, Bytes&) { putSingle(i, entry(12, kLast), 90); },
       {"GRID1.NDX record 13: error: point records 73 to 90 lie outside 6 to 83",
        "GRID1.NDX record 13: error: point records 73 to 90 run past the end of GRID1.LSF (83 "
        "records)"}},
      {"last segment beyond any file", [](Bytes& i, Bytes&) { putSingle(i, entry(12, kLast), 1e30F); },
       {"GRID1.NDX record 13: error: last point record 1e+30 is beyond 16777216, the last whole "
        "number a single holds exactly"}},
      {"first point beyond any file", [](Bytes& i, Bytes&) { putSingle(i, entry(12, kFirst), 16777218); },
       {"GRID1.NDX record 13: error: first point record 16777218 is beyond 16777216, the last "
        "whole number a single holds exactly"}},
      {"north-east corner at 41.5", [](Bytes&, Bytes& c) { putDouble(c, point(5, kLatitude), 41.5); },
       {"GRID1.LSF records 2 to 5: error: the corners are no rectangle: the north-west and "
        "north-east corners differ in latitude (41 and 41.5)"}},
      {"south-east corner at -105.5",
       [](Bytes&, Bytes& c) { putDouble(c, point(4, kLongitude), -105.5); },
       {"GRID1.LSF records 2 to 5: error: the corners are no rectangle: the south-east and "
        "north-east corners differ in longitude (-105.5 and -105)"}},
      {"north and south swapped",
       [](Bytes&, Bytes& c) {
         // Records 2 to 5 hold the north-west, south-west, south-east and north-east corners, so 2
         // and 5 share the northern latitude and 3 and 4 the southern. Each pair moves as one; a
         // single changed corner gives the finding about differing latitudes instead.
         for (std::size_t r : {2, 5}) putDouble(c, point(r, kLatitude), 40);
         for (std::size_t r : {3, 4}) putDouble(c, point(r, kLatitude), 41);
       },
       {"GRID1.LSF records 2 to 5: error: the corners are no rectangle: the northern corners "
        "(latitude 40) lie south of the southern ones (latitude 41)"}},
      {"east and west swapped",
       [](Bytes&, Bytes& c) {
         // Records 2 and 3 are the western side, 4 and 5 the eastern. Each side keeps one
         // longitude, so only their order is wrong.
         for (std::size_t r : {2, 3}) putDouble(c, point(r, kLongitude), -105);
         for (std::size_t r : {4, 5}) putDouble(c, point(r, kLongitude), -106);
       },
       {"GRID1.LSF records 2 to 5: error: the corners are no rectangle: the eastern corners "
        "(longitude -106) lie west of the western ones (longitude -105)"}},
      {"latitude 95", [](Bytes&, Bytes& c) { putDouble(c, point(19, kLatitude), 95); },
       {"GRID1.LSF record 19: warning: latitude outside -90 to 90",
        "GRID1.LSF record 19: warning: outside the box of the corners"}},
      {"box beyond the poles and the date line",
       [](Bytes&, Bytes& c) {
         // The corners stay a rectangle and the box only grows, so no point drops out of it. The
         // corner records are themselves range-checked: 2 and 5 do not follow each other and give
         // two lines, 4 and 5 do and give one.
         for (std::size_t r : {2, 5}) putDouble(c, point(r, kLatitude), 91);
         for (std::size_t r : {4, 5}) putDouble(c, point(r, kLongitude), 181);
       },
       {"GRID1.LSF record 2: warning: latitude outside -90 to 90",
        "GRID1.LSF record 5: warning: latitude outside -90 to 90",
        "GRID1.LSF records 4 to 5: warning: longitude outside -180 to 180"}},
      {"points of segment 7 west of the box",
       [](Bytes&, Bytes& c) {
         // -190 is beyond -180 and also west of the box, whose western side is at -106. Each of
         // the 11 records has two warnings, but following records of one kind join into a run, so
         // two lines come out and not 22.
         for (std::size_t r = 18; r <= 28; ++r) putDouble(c, point(r, kLongitude), -190);
       },
       {"GRID1.LSF records 18 to 28: warning: longitude outside -180 to 180",
        "GRID1.LSF records 18 to 28: warning: outside the box of the corners"}},
      {"stale records behind both files",
       [](Bytes& i, Bytes& c) {
         // Whole records are added, so the lengths raise no error: 2 of 20 bytes become index
         // records 14 and 15, 3 of 16 bytes become point records 84 to 86.
         i.resize(i.size() + 2 * 20, 0);
         c.resize(c.size() + 3 * 16, 0);
       },
       {"GRID1.NDX records 14 to 15: warning: stale records behind the header's 12 segments, "
        "left by an older, longer data base",
        "GRID1.LSF records 84 to 86: warning: stale records behind the header's last point "
        "record 83, left by an older, longer data base"}},
      {"codes, aux values and reserved bytes of any value",
       [](Bytes& i, Bytes&) {
         // Byte 12 of the header and bytes 8, 12 and 16 of an entry lie behind the numbers the
         // check judges, so even odd values there must give no finding.
         putSingle(i, 12, 1);
         putSingle(i, entry(3, 8), -7.25F);
         putSingle(i, entry(4, 12), 1e20F);
         putSingle(i, entry(5, 16), -3);
       },
       {}},
      {"index shorter than its header", [](Bytes& i, Bytes&) { i.resize(19); },
       {"GRID1.NDX: error: the file is 19 bytes long, shorter than its header record"}},
      {"coordinates shorter than their header",
       [](Bytes&, Bytes& c) { c.resize(64); },
       {"GRID1.LSF: error: the file is 64 bytes long, shorter than its five header records"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh copies for each case, as the edits work in place and would otherwise pile up.
    Bytes index = exampleIndex(), coordinates = exampleCoordinates();
    c.edit(index, coordinates);
    const Checked checked = check(index, coordinates);
    EXPECT_EQ(checked.lines, c.lines);
    std::uint64_t errors = 0;
    for (const std::string& line : checked.lines) {
      // The comparison adds 1 for an error line and 0 for any other. Each line is either an error
      // or a warning, so the warnings are the lines left over.
      errors += line.find(": error: ") != std::string::npos;
    }
    EXPECT_EQ(checked.counts.errors, errors);
    EXPECT_EQ(checked.counts.warnings, checked.lines.size() - errors);
    // A streaming program (talvik-db export) counts the same errors and
    // names each in the same words.
    if (!checked.opened) continue;
    const Checked streamed = streamedErrors(index, coordinates);
    EXPECT_EQ(streamed.counts.errors, checked.counts.errors);
    // The counts must be equal, but the lines are compared one way only: each streamed line has to
    // be among those of the full check. An error that was counted but not handed on would show in
    // neither comparison.
    for (const std::string& line : streamed.lines) {
      EXPECT_NE(std::find(checked.lines.begin(), checked.lines.end(), line), checked.lines.end())
          << line;
    }
  }
}

// Errors come before warnings, however they were found.
TEST(SegmentCheckTest, GivesErrorsBeforeWarnings) {
  Bytes index = exampleIndex(), coordinates = exampleCoordinates();
  putDouble(coordinates, point(6, kLatitude), 95);   // a warning in segment 1
  putSingle(index, entry(12, kFirst), 72.5F);         // an error in segment 12
  index.resize(index.size() + 20, 0);                 // a stale record
  const Checked checked = check(index, coordinates);
  // One error and three warnings: latitude 95 is both out of range and outside the box, and the
  // added index record is stale. The error sits in the last segment, behind the bad point of
  // segment 1, and still has to come first.
  ASSERT_EQ(checked.lines.size(), 4U);
  EXPECT_NE(checked.lines[0].find(": error: "), std::string::npos);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(checked.lines[i].find(": warning: "), std::string::npos) << checked.lines[i];
  }
}

// Every truncation of either file, and garbage of many lengths, is checked
// without a fault and with at least one error; only the whole files pass.
TEST(SegmentCheckTest, SurvivesTruncatedAndGarbageFiles) {
  const Bytes index = exampleIndex(), coordinates = exampleCoordinates();
  for (std::size_t length = 0; length <= index.size(); ++length) {
    // Both sides are truth values: the check must be free of errors at full length and at no
    // other. Lengths below 20 bytes are refused on opening, where check() counts one error.
    const Checked checked = check(Bytes(index.begin(), index.begin() + length), coordinates);
    EXPECT_EQ(checked.counts.errors == 0, length == index.size()) << "index of " << length;
  }
  for (std::size_t length = 0; length <= coordinates.size(); ++length) {
    // The same for the coordinates, where a file below its 80 bytes of header records is the one
    // refused on opening.
    const Checked checked = check(index, Bytes(coordinates.begin(), coordinates.begin() + length));
    EXPECT_EQ(checked.counts.errors == 0, length == coordinates.size()) << "coordinates of " << length;
  }
  // The fixed seed gives the same garbage on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int run = 0; run < 300; ++run) {
    // Lengths run from 0 to 399 and from 0 to 1999 bytes, so some files are too short for their
    // headers and others hold many records.
    Bytes garbageIndex(random() % 400), garbageCoordinates(random() % 2000);
    for (auto& b : garbageIndex) b = static_cast<std::uint8_t>(random());
    for (auto& b : garbageCoordinates) b = static_cast<std::uint8_t>(random());
    // The result is dropped because no particular finding is expected. check() still demands that
    // opening either works or fails as corrupt, and that the check itself ends with an ok status.
    check(garbageIndex, garbageCoordinates);
  }
}

// A data base of kSplitSegments segments of three points each, latitudes
// rising by a thousandth of a degree a record, all inside the corners' box.
// The coordinate file is longer than the reader's first block.
constexpr std::size_t kSplitSegments = 6000;
// The bytes of both files, kept together so that an edit can change either.
struct Pair {
  Bytes index, coordinates;
};
// Segment k takes records 3k + 3 to 3k + 5: segment 1 has 6 to 8, segment 2 has 9 to 11, and
// segment 6000 ends at 18005, the header's last point record. The ranges join without gap or
// overlap, so the unedited files are sound and each finding comes from an edit.
Pair threePointSegments() {
  // The zero fill matters: point longitudes are never written and stay at 0, inside the box from
  // -1 to 1.
  Pair files{Bytes(20 * (kSplitSegments + 1), 0), Bytes(16 * (5 + 3 * kSplitSegments), 0)};
  const float last = 5 + 3 * kSplitSegments;
  putSingle(files.index, 0, kSplitSegments);
  putSingle(files.index, 4, 5);
  putSingle(files.index, 8, last);
  for (std::size_t k = 1; k <= kSplitSegments; ++k) {
    putSingle(files.index, entry(k, kFirst), static_cast<float>(3 * k + 3));
    putSingle(files.index, entry(k, kLast), static_cast<float>(3 * k + 5));
  }
  // North-west, south-west, south-east, north-east, as records 2 to 5 are laid out; another order
  // would be no rectangle.
  const double corners[4][2] = {{30, -1}, {0, -1}, {0, 1}, {30, 1}};
  for (std::size_t c = 0; c < 4; ++c) {
    putDouble(files.coordinates, point(c + 2, kLatitude), corners[c][0]);
    putDouble(files.coordinates, point(c + 2, kLongitude), corners[c][1]);
  }
  // Latitudes run from 0.006 at record 6 to 18.005 at record 18005, below the box's northern side
  // at 30.
  for (std::size_t r = 6; r <= last; ++r) putDouble(files.coordinates, point(r, kLatitude), r / 1000.0);
  return files;
}

// Findings, counts and status of one check of the two files.
std::string checkSplit(const Pair& files, std::uint64_t refuseFrom, const CheckSplit& split) {
  test_support::MemoryReadableFiles memory;
  memory.add("GRID1.NDX", files.index);
  memory.add("GRID1.LSF", files.coordinates);
  // 0 stands for no refusal at all, not for refusing from the first byte.
  if (refuseFrom != 0) memory.refuseReadsFrom("GRID1.LSF", refuseFrom);
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(memory, "GRID1", reader);
  // A failed opening also comes back as text, so the caller can still compare it with the other
  // splits.
  if (!opened.ok()) return opened.message();
  std::string text;
  CheckCounts counts;
  const ReadStatus status = checkDatabase(
      *reader, [&](const Finding& f) { text += f.line() + "\n"; }, counts, {}, split);
  // Findings, counts and status go into one string, so a single comparison covers the order of the
  // lines, both totals and the way the check ended.
  return text + std::to_string(counts.errors) + " errors, " + std::to_string(counts.warnings) +
         " warnings, " + (status.ok() ? "ok" : status.message());
}

// However the segments are cut into chunks, the findings are those of one
// thread going through them in order: runs of warnings and errors across
// chunk borders, more runs than are kept, segments out of order and a read
// refused halfway.
TEST(SegmentCheckTest, GivesTheSameFindingsHoweverTheCheckIsSplit) {
  struct SplitCase {
    const char* label;
    std::function<void(Pair&)> edit;
    std::uint64_t refuseFrom = 0;  // a coordinate read reaching this byte fails
  };
  // The last case refuses reads that reach byte 16 * 16400 = 262400 of the 288080 in the
  // coordinate file. Its edit leaves record 12 out of segment 3, so there is an error well ahead
  // of the refusal.
  const SplitCase cases[] = {
      {"as written", [](Pair&) {}},
      {"latitudes beyond 90 over many segments",
       [](Pair& f) {
         // The run starts on the last point of segment 3 (12 to 14) and ends on the first of
         // segment 19 (60 to 62), so small chunks cut it many times. 95 is beyond the box as well,
         // which gives a second kind of warning over the same records.
         for (std::size_t r = 14; r <= 60; ++r) putDouble(f.coordinates, point(r, kLatitude), 95);
       }},
      {"every other point outside the box",
       [](Pair& f) {
         // 120 records with a sound one between each two, so none join and each is a run of its
         // own.
         for (std::size_t r = 7; r <= 245; r += 2) putDouble(f.coordinates, point(r, kLongitude), 5);
       }},
      {"a segment starting on the last point of the one before",
       [](Pair& f) {
         // Segment 9 has records 30 to 32 and segment 10 would start at 33. Starting at 32 makes
         // them overlap in one record, in the middle of the points outside the box.
         putSingle(f.index, entry(10, kFirst), 32);
         for (std::size_t r = 30; r <= 40; ++r) putDouble(f.coordinates, point(r, kLongitude), 5);
       }},
      {"gaps, a record number that is not whole, a single point",
       [](Pair& f) {
         // Segment 20 would start at 63, segment 30 end at 95 and segment 41 end at 128, so record
         // 63 falls into a gap, 95.5 is no whole number, and segment 41 keeps only point 126, with
         // 127 and 128 left over. Latitude 31 lies outside the box but within -90 to 90, so it
         // adds one kind of warning.
         putSingle(f.index, entry(20, kFirst), 64);
         putSingle(f.index, entry(30, kLast), 95.5F);
         putSingle(f.index, entry(41, kLast), 126);
         for (std::size_t r = 60; r <= 130; ++r) putDouble(f.coordinates, point(r, kLatitude), 31);
       }},
      {"two segments swapped",
       [](Pair& f) {
         // Segment 5 would have records 18 to 20 and segment 6 records 21 to 23. Exchanging them
         // makes the record numbers step back between two neighbouring segments, which chunks of
         // one segment put on either side of a border.
         putSingle(f.index, entry(5, kFirst), 21);
         putSingle(f.index, entry(5, kLast), 23);
         putSingle(f.index, entry(6, kFirst), 18);
         putSingle(f.index, entry(6, kLast), 20);
         for (std::size_t r = 100; r <= 110; ++r) putDouble(f.coordinates, point(r, kLongitude), 5);
       }},
      {"a read refused halfway",
       [](Pair& f) { putSingle(f.index, entry(3, kFirst), 13); }, 16 * 16400},
  };
  for (const SplitCase& c : cases) {
    Pair files = threePointSegments();
    c.edit(files);
    // The yardstick is the checker's own run on one thread. This test therefore shows that the
    // splits agree, not that the findings are right; the edited example is there for that.
    const std::string inOrder = checkSplit(files, c.refuseFrom, {1, 1});
    // The chunks range from a single segment to 1000, which cuts the 6000 segments into 6. Chunks
    // of 7 do not divide them evenly, so the last one is short.
    for (const CheckSplit split :
         {CheckSplit{3, 1}, CheckSplit{4, 2}, CheckSplit{2, 7}, CheckSplit{3, 1000}}) {
      EXPECT_EQ(checkSplit(files, c.refuseFrom, split), inOrder)
          << c.label << ", " << split.threads << " threads, chunks of " << split.segmentsPerChunk;
    }
  }
}

TEST(WarningRunsTest, MergesFollowingRecordsAndCountsBeyondTheLimit) {
  WarningRuns runs;
  for (std::uint64_t r = 10; r <= 20; ++r) runs.add(WarningKind::kOutsideBox, "G.LSF", r);
  runs.add(WarningKind::kOutsideBox, "G.LSF", 20);  // a point shared by two segments
  // Only even numbers from 100 on, so no two records follow each other and each needs a run of its
  // own, 50 more than are kept.
  for (std::uint64_t r = 0; r < WarningRuns::kMaxRuns + 50; ++r) {
    runs.add(WarningKind::kLatitudeRange, "G.LSF", 100 + 2 * r);
  }
  std::vector<std::string> lines;
  runs.flush([&](const Finding& f) { lines.push_back(f.line()); });
  // One line for each run kept, one that sums up the 50 records beyond the limit, and one for the
  // box run. The limit holds for each kind by itself: the box run takes no place from the
  // latitudes.
  ASSERT_EQ(lines.size(), WarningRuns::kMaxRuns + 2);
  // The latitudes were added last but come first, so the lines are grouped by kind and not by the
  // order of adding.
  EXPECT_EQ(lines[0], "G.LSF record 100: warning: latitude outside -90 to 90");
  EXPECT_EQ(lines[WarningRuns::kMaxRuns], "G.LSF: warning: latitude outside -90 to 90 in 50 more records");
  EXPECT_EQ(lines.back(), "G.LSF records 10 to 20: warning: outside the box of the corners");
}

// A run of records gathers as its records added one by one would, in any
// order, next to the last run or over it, within the limit and beyond it.
TEST(WarningRunsTest, GathersARunAsItsRecordsOneByOne) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    WarningRuns byRuns, byRecords;
    for (int n = 0; n < 150; ++n) {
      // Runs of 1 to 6 records, 150 of them over some 400 numbers, so many touch, overlap or step
      // back behind an earlier one.
      const std::uint64_t first = 1 + random() % 400, last = first + random() % 6;
      // About one run in eight goes under the other file name, so the same record numbers turn up
      // for both files.
      const char* file = random() % 8 == 0 ? "G.NDX" : "G.LSF";
      byRuns.addRun(WarningKind::kOutsideBox, file, first, last);
      for (std::uint64_t r = first; r <= last; ++r) byRecords.add(WarningKind::kOutsideBox, file, r);
    }
    std::vector<std::string> a, b;
    byRuns.flush([&](const Finding& f) { a.push_back(f.line()); });
    byRecords.flush([&](const Finding& f) { b.push_back(f.line()); });
    // Stops at the first trial that differs; with the fixed seed, its number is enough to find the
    // same runs again.
    ASSERT_EQ(a, b) << "trial " << trial;
  }
}

}  // namespace
}  // namespace talvik
