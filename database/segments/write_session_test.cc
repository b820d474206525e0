/*
 * Drives WriteSession through creations, appends, replacements, rollbacks and failures, and checks
 * the index and coordinate bytes it leaves. In the power-cut tests a Scenario mirrors the
 * session's calls in an expected Committed state, and a Timeline notes the step count from which
 * each state must be found. judgeEveryCut then cuts the recorded steps at each count, under four
 * choices of surviving writes, and asks holds whether the files match an allowed state. madeWith
 * supplies reference bytes and a header by running a session in memory. A mark belongs straight
 * after its commit returns: pushed later, it would let the judge still accept the old state for
 * cuts past the commit.
 */
#include "database/segments/write_session.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/format/geo_box.h"
#include "database/segments/segment_reader.h"
#include "tests/support/decoded_database.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/power_cut_file_system.h"

namespace talvik {
namespace {

using test_support::Bytes;
using test_support::decodeDatabase;
using test_support::DecodedDatabase;
using test_support::PowerCutFileSystem;
using Step = PowerCutFileSystem::Step;
using StepKind = PowerCutFileSystem::StepKind;

constexpr const char* kIndex = "NEW.NDX";
constexpr const char* kCoordinates = "NEW.LSF";

struct Segment {
  std::vector<GeoPoint> points;
  float code = 0, aux1 = 0, aux2 = 0;
};

// A committed state as a reader must find it: its title, its segments, and
// its box (none without segments).
struct Committed {
  std::string title;
  std::vector<Segment> segments;
  std::optional<GeoBox> box;
};

// Builds a segment whose values all follow from n, so a misplaced entry or point shows up as a
// mismatch. For n = 2 the second point (i = 1) is 42.25, -105.125, with code 2, aux1 1 and aux2
// -2. The values are multiples of 1/8, exact in binary floating point, because holds compares them
// without a tolerance.
Segment segmentNo(int n, int points = 3) {
  Segment segment;
  for (int i = 0; i < points; ++i) {
    segment.points.push_back({40.0 + n + i * 0.25, -106.0 + n * 0.5 - i * 0.125});
  }
  segment.code = static_cast<float>(n);
  segment.aux1 = static_cast<float>(n) * 0.5F;
  segment.aux2 = -static_cast<float>(n);
  return segment;
}

// Brings a title to the fixed width it has in the file: a short one is padded with spaces, a
// longer one would be cut. Expected states need this form because holds compares the whole title
// field.
std::string title16(std::string title) {
  title.resize(kTitleLength, ' ');
  return title;
}

// What a session does, step by step, with the state a reader must find
// once each call has returned.
class Scenario {
 public:
  // Keeps a reference to the session, which must outlive the scenario. `start` is the state before
  // the first commit; for a replacement that is an empty data base with the new title, not the old
  // one.
  Scenario(WriteSession& session, Committed start) : session_(session), committed_(std::move(start)) {}

  void add(const Segment& segment) {
    // A failed ASSERT leaves only this helper, not the calling test, so the segment is not
    // recorded as pending but the test runs on.
    ASSERT_TRUE(session_.add(segment.points, segment.code, segment.aux1, segment.aux2).ok());
    pending_.push_back(segment);
  }
  WriteSession::Savepoint savepoint() {
    // Only the latest savepoint is remembered, as a count of pending segments. A rollback must
    // therefore use the last savepoint taken, and one taken since the last commit: commit empties
    // pending_, and resizing to an older count would add empty segments.
    saved_ = pending_.size();
    return session_.savepoint();
  }
  void rollback(const WriteSession::Savepoint& point) {
    ASSERT_TRUE(session_.rollback(point).ok());
    pending_.resize(saved_);
  }
  void commit() {
    ASSERT_TRUE(session_.commit().ok());
    for (const Segment& s : pending_) {
      committed_.segments.push_back(s);
      // The expected box grows with each committed segment, starting from none in an empty data
      // base. Rolled-back segments never reach this loop, so they must not widen the box in the
      // file either.
      mergeBox(committed_.box, boxOfPoints(s.points));
    }
    pending_.clear();
  }
  void setTitle(std::string title) { committed_.title = title16(std::move(title)); }
  const Committed& committed() const { return committed_; }

 private:
  WriteSession& session_;
  Committed committed_;
  std::vector<Segment> pending_;
  std::size_t saved_ = 0;
};

// The states a reader may find after a cut: those of the commits made so
// far (marked at the step count when each call returned).
struct Timeline {
  // Step counts must not decrease, and there must be at least one mark before judging, the first
  // at step 0, since the judge starts from marks[0].
  std::vector<std::pair<std::size_t, Committed>> marks;
  bool mayBeAbsent = false;     // before a creation's first commit
  // The defaults form an empty range (from the largest value to 0), so no cut counts as
  // provisional unless a test sets both ends.
  std::size_t provisionalFrom = SIZE_MAX, provisionalTo = 0;  // steps of a provisional state
};

// The bytes must reach at least from + length; holds makes sure of that by checking the header
// sizes before it reads the title.
std::string textOf(const Bytes& bytes, std::size_t from, std::size_t length) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// Whether the files hold `state` in every byte a reader looks at; the
// corners may be any of `boxes` (a commit writes them before its header).
bool holds(const PowerCutFileSystem::Files& files, const Committed& state,
           const std::vector<std::optional<GeoBox>>& boxes, std::string& why) {
  const auto index = files.find(kIndex);
  const auto coordinates = files.find(kCoordinates);
  // The comma operator stores the reason in `why` and then returns false. On success `why` is left
  // as it was, so its text means something only after a false result.
  if (index == files.end() || coordinates == files.end()) return why = "a file is missing", false;
  if (index->second.size() < kIndexRecordLength ||
      coordinates->second.size() < kHeaderRecords * kCoordinateRecordLength) {
    return why = "a header is missing", false;
  }
  const DecodedDatabase db = decodeDatabase(index->second, coordinates->second);
  double points = 0;
  for (const Segment& s : state.segments) points += static_cast<double>(s.points.size());
  // Points are numbered from record 6, after five header records, so the last point record is 5
  // plus the number of points. Two segments of 3 and 11 points give 5 + 14 = 19, and an empty data
  // base gives 5.
  if (db.pointHeaderCount != 5 || db.segmentCount != static_cast<double>(state.segments.size()) ||
      db.lastPointRecord != 5 + points) {
    return why = "header counts " + std::to_string(db.segmentCount), false;
  }
  if (textOf(coordinates->second, 0, kTitleLength) != state.title) return why = "title", false;
  bool cornersFound = false;
  // The box in `state` is not looked at; the caller passes each acceptable one in `boxes`. All
  // four corners must come from the same box, so a mixture of old and new corners is refused.
  for (const std::optional<GeoBox>& box : boxes) {
    const CornerTable corners = cornersOf(box);
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) {
      same = same && db.records[i].latitude == corners[i].latitude &&
             db.records[i].longitude == corners[i].longitude;
    }
    cornersFound = cornersFound || same;
  }
  if (!cornersFound) return why = "corners", false;
  // Runs through the segments as one unbroken sequence of records. With 3 and 11 points the
  // entries must say 6 to 8 and 9 to 19. Bytes beyond the counted segments are not compared, which
  // is what allows a stale tail.
  double record = 6;
  for (std::size_t n = 0; n < state.segments.size(); ++n) {
    const Segment& s = state.segments[n];
    if (n >= db.entries.size()) return why = "entry missing", false;
    const auto& e = db.entries[n];
    const double last = record + static_cast<double>(s.points.size()) - 1;
    if (e.firstPointRecord != record || e.lastPointRecord != last || e.segmentCode != s.code ||
        e.auxValue1 != s.aux1 || e.auxValue2 != s.aux2) {
      return why = "entry " + std::to_string(n + 1), false;
    }
    for (const GeoPoint& p : s.points) {
      // The decoded records begin with record 2, so record r is at index r - 2: the corners take
      // indexes 0 to 3 and the first point, record 6, is at index 4.
      const auto at = static_cast<std::size_t>(record) - 2;
      if (at >= db.records.size() || db.records[at].latitude != p.latitude ||
          db.records[at].longitude != p.longitude) {
        return why = "point record " + std::to_string(record), false;
      }
      record += 1;
    }
  }
  return true;
}

// A cut after any step, with the writes not yet synchronised all kept, all
// dropped, or kept in one file only (a disk that reorders its writes).
const std::vector<std::function<bool(const Step&)>>& keepings() {
  // The position in this list is the number printed as "keeping" when a cut fails: 0 keeps all
  // unsynchronised writes, 1 none, 2 those of the index file, 3 those of the coordinate file.
  static const std::vector<std::function<bool(const Step&)>> kKeep = {
      [](const Step&) { return true; },
      [](const Step&) { return false; },
      [](const Step& s) { return s.path == kIndex; },
      [](const Step& s) { return s.path == kCoordinates; },
  };
  return kKeep;
}

// Judges every cut of `files`' steps against the timeline.
void judgeEveryCut(const PowerCutFileSystem& files, const Timeline& timeline) {
  // Count 0 is a cut before the first step and the last count is one after the final step, so both
  // ends are judged, including the steps made by close.
  for (std::size_t count = 0; count <= files.steps().size(); ++count) {
    // The last state marked at or before the cut, and the one after it (a
    // call under way may have committed).
    std::size_t last = 0;
    while (last + 1 < timeline.marks.size() && timeline.marks[last + 1].first <= count) ++last;
    // With marks at 0, 12 and 20, a cut at 15 may show the state of 12 or of 20, but not that of
    // 0: a commit that has returned must survive. Past the last mark only one state is left.
    std::vector<const Committed*> states{&timeline.marks[last].second};
    if (last + 1 < timeline.marks.size()) states.push_back(&timeline.marks[last + 1].second);
    // Boxes of both candidate states are accepted for either one, because a cut between the
    // corners and the header leaves new corners beside old counts.
    std::vector<std::optional<GeoBox>> boxes;
    for (const Committed* state : states) boxes.push_back(state->box);
    for (std::size_t k = 0; k < keepings().size(); ++k) {
      const PowerCutFileSystem::Files cut = files.afterCut(count, keepings()[k]);
      std::string why, all;
      bool found = false;
      for (const Committed* state : states) {
        if (holds(cut, *state, boxes, why)) found = true;
        all += why + "; ";
      }
      // Absence is accepted only while the last returned state has no segments. Once a first
      // commit with segments has returned, a missing or short index file is a failure.
      if (!found && timeline.mayBeAbsent && timeline.marks[last].second.segments.empty()) {
        const auto index = cut.find(kIndex);
        // No data base yet: an index file of less than one record, or none.
        found = index == cut.end() || index->second.size() < kIndexRecordLength ||
                holds(cut, {timeline.marks[last].second.title, {}, {}}, boxes, why);
      }
      // Within the provisional window an empty data base is accepted as well, under the title of a
      // candidate state or of the first mark. The segment lists are empty here, so only counts,
      // title and corners are compared.
      if (!found && count >= timeline.provisionalFrom && count <= timeline.provisionalTo) {
        for (const Committed* state : states) {
          found = found || holds(cut, {state->title, {}, {}}, boxes, why) ||
                  holds(cut, {timeline.marks.front().second.title, {}, {}}, boxes, why);
        }
      }
      EXPECT_TRUE(found) << "cut after step " << count << " of " << files.steps().size()
                         << ", keeping " << k << ": " << all;
    }
  }
}

// A data base of `segments` made by a session in memory, and its files'
// bytes.
struct Made {
  Bytes index, coordinates;
  DatabaseHeader header;
};
// Uses EXPECT rather than ASSERT because the function returns a value, and ASSERT macros work only
// in functions returning void.
Made madeWith(const std::vector<Segment>& segments, const std::string& title) {
  MemoryFileSystem memory;
  WriteSession session(memory);
  EXPECT_TRUE(session.create(kIndex, title).ok());
  for (const Segment& s : segments) EXPECT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
  EXPECT_TRUE(session.commit().ok());
  EXPECT_TRUE(session.close().ok());
  Made made{memory.contents(kIndex), memory.contents(kCoordinates), {}};
  std::unique_ptr<SegmentReader> reader;
  OpenedReadable index = memory.openForReading(kIndex);
  OpenedReadable coordinates = memory.openForReading(kCoordinates);
  // The header is read back from the finished files, not composed by hand, because append and
  // replace are given it as the header the caller last read, and append refuses one that differs
  // from the file.
  EXPECT_TRUE(SegmentReader::open(std::move(index.file), kIndex, std::move(coordinates.file),
                                  kCoordinates, reader)
                  .ok());
  made.header = reader->header();
  return made;
}

Committed stateOf(const std::vector<Segment>& segments, const std::string& title) {
  Committed state{title16(title), segments, {}};
  for (const Segment& s : segments) mergeBox(state.box, boxOfPoints(s.points));
  return state;
}

TEST(WriteSessionPowerCutTest, ACreationIsNothingOrItsLastCommitAfterEveryCut) {
  PowerCutFileSystem files;
  Timeline timeline;
  timeline.mayBeAbsent = true;
  WriteSession session(files);
  Scenario run(session, stateOf({}, "COAST"));
  ASSERT_TRUE(session.create(kIndex, "COAST").ok());
  // The empty state counts from step 0 although create has already run, so its steps are judged
  // too; mayBeAbsent covers the cuts where no complete header exists yet.
  timeline.marks.push_back({0, run.committed()});
  run.add(segmentNo(1));
  run.add(segmentNo(2, 11));
  run.commit();
  timeline.marks.push_back({files.steps().size(), run.committed()});
  run.add(segmentNo(3));
  const WriteSession::Savepoint point = run.savepoint();
  run.add(segmentNo(4));
  // Segment 4 disappears from the session and from the expected state alike, so the second commit
  // adds segments 3 and 5 only.
  run.rollback(point);
  run.add(segmentNo(5, 2));
  run.commit();
  timeline.marks.push_back({files.steps().size(), run.committed()});
  ASSERT_TRUE(session.close().ok());
  judgeEveryCut(files, timeline);
  // One header record and four entries, for segments 1, 2, 3 and 5. The exact lengths show that
  // the rolled-back segment 4 left nothing behind it.
  EXPECT_EQ(files.files().at(kIndex).size(), 5 * kIndexRecordLength);
  EXPECT_EQ(files.files().at(kCoordinates).size(), (5 + 3 + 11 + 3 + 2) * kCoordinateRecordLength);
}

TEST(WriteSessionPowerCutTest, AnAppendOverAStaleTailIsTheOldOrTheNewDataBaseAfterEveryCut) {
  const std::vector<Segment> old = {segmentNo(1), segmentNo(2)};
  Made made = madeWith(old, "OLD");
  // A stale tail behind both files (a smaller data base written over a
  // larger one).
  Made stale = made;
  const Made larger = madeWith({segmentNo(1), segmentNo(2), segmentNo(7, 11), segmentNo(8, 5)}, "OLD");
  // The larger data base starts with the same two segments, so what follows them fits as a tail.
  // The index skips its header and 2 entries, 3 records of 20 bytes; the coordinates skip 5 header
  // records and 6 points, 11 records of 16 bytes.
  stale.index.insert(stale.index.end(), larger.index.begin() + 3 * 20, larger.index.end());
  stale.coordinates.insert(stale.coordinates.end(), larger.coordinates.begin() + 11 * 16,
                           larger.coordinates.end());
  PowerCutFileSystem files;
  files.addFile(kIndex, stale.index);
  files.addFile(kCoordinates, stale.coordinates);
  Timeline timeline;
  WriteSession session(files);
  Scenario run(session, stateOf(old, "OLD"));
  timeline.marks.push_back({0, run.committed()});
  ASSERT_TRUE(session.append(kIndex, made.header).ok());
  // A rollback over the stale tail leaves both files byte for byte.
  const WriteSession::Savepoint start = run.savepoint();
  run.add(segmentNo(3, 2));
  // Together the two segments have 22 points, more than the 16 stale ones behind the data base.
  // Undoing them has to restore the tail and also the file's length.
  run.add(segmentNo(4, 20));
  run.rollback(start);
  // Adds no mark, so cuts during this first append and its rollback must still show the old data
  // base.
  ASSERT_TRUE(session.commit().ok());  // nothing to commit
  ASSERT_TRUE(session.close().ok());
  EXPECT_EQ(files.files().at(kIndex), stale.index);
  EXPECT_EQ(files.files().at(kCoordinates), stale.coordinates);
  // A closed session can open a data base again, and the old header is still valid because nothing
  // was committed in between.
  ASSERT_TRUE(session.append(kIndex, made.header).ok());
  run.add(segmentNo(5, 4));
  run.commit();
  timeline.marks.push_back({files.steps().size(), run.committed()});
  ASSERT_TRUE(session.close().ok());
  judgeEveryCut(files, timeline);
}

// A stale tail of megabytes: what segments since the last commit wrote over
// is kept in blocks as they reach it, and put back by a rollback.
TEST(WriteSessionTest, ARollbackPutsBackAStaleTailOfMegabytes) {
  const std::vector<Segment> old = {segmentNo(1), segmentNo(2)};
  const Made made = madeWith(old, "OLD");
  Bytes index = made.index, coordinates = made.coordinates;
  // The odd factors run through all 256 byte values before repeating, so restored bytes that are
  // shifted by less than 256 places differ from the expected ones. The two files get different
  // patterns.
  for (std::size_t i = 0; i < 200'000; ++i) index.push_back(static_cast<std::uint8_t>(i * 7));
  for (std::size_t i = 0; i < 3'500'000; ++i) {
    coordinates.push_back(static_cast<std::uint8_t>(i * 13 + 1));
  }
  MemoryFileSystem files;
  files.addFile(kIndex, index);
  files.addFile(kCoordinates, coordinates);
  WriteSession session(files);
  ASSERT_TRUE(session.append(kIndex, made.header).ok());
  std::vector<Segment> committed = old;
  int n = 3;
  // Numbers keep rising across the calls, so no two batches hold equal segments. A null `into`
  // marks segments that are to be undone and so do not belong to the expected result.
  const auto addSome = [&](int count, std::vector<Segment>* into) {
    for (int i = 0; i < count; ++i, ++n) {
      const Segment s = segmentNo(n, 80);
      ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
      if (into != nullptr) into->push_back(s);
    }
  };
  // 900 segments of 80 points at 16 bytes make 1,152,000 bytes. The 1000 that follow add
  // 1,280,000, which together stays within the 3,500,000 bytes of tail, so every write here lies
  // over stale bytes.
  addSome(900, &committed);  // over the first megabyte and into the second
  ASSERT_TRUE(session.commit().ok());
  const WriteSession::Savepoint point = session.savepoint();
  addSome(1000, nullptr);
  ASSERT_TRUE(session.rollback(point).ok());
  addSome(300, nullptr);
  ASSERT_TRUE(session.close().ok());  // no commit: undone
  const Made expected = madeWith(committed, "OLD");
  Bytes wantIndex = expected.index, wantCoordinates = expected.coordinates;
  // Beyond the committed segments the original filler must be unchanged, so the expected file is a
  // fresh data base followed by the old bytes from that offset on.
  wantIndex.insert(wantIndex.end(), index.begin() + static_cast<std::ptrdiff_t>(wantIndex.size()),
                   index.end());
  wantCoordinates.insert(
      wantCoordinates.end(),
      coordinates.begin() + static_cast<std::ptrdiff_t>(wantCoordinates.size()), coordinates.end());
  EXPECT_TRUE(files.contents(kIndex) == wantIndex);
  EXPECT_TRUE(files.contents(kCoordinates) == wantCoordinates);
}

TEST(WriteSessionPowerCutTest, AReplacementIsTheOldDataBaseUntilItsCommit) {
  const std::vector<Segment> old = {segmentNo(1, 5), segmentNo(2, 5), segmentNo(3, 5)};
  const Made made = madeWith(old, "OLD");
  PowerCutFileSystem files;
  files.addFile(kIndex, made.index);
  files.addFile(kCoordinates, made.coordinates);
  Timeline timeline;
  {
    // Given up: the old data base byte for byte.
    WriteSession session(files);
    // These steps stay in the recording, and the first mark is at step 0, so each cut of the
    // abandoned replacement is judged as well and must show the old data base.
    ASSERT_TRUE(session.replace(kIndex, made.header, "NEW").ok());
    const Segment s = segmentNo(9);
    ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
    ASSERT_TRUE(session.abandon().ok());
    EXPECT_EQ(files.files().at(kIndex), made.index);
    EXPECT_EQ(files.files().at(kCoordinates), made.coordinates);
  }
  WriteSession session(files);
  Scenario run(session, stateOf({}, "NEW"));
  Committed before = stateOf(old, "OLD");
  timeline.marks.push_back({0, before});
  ASSERT_TRUE(session.replace(kIndex, made.header, "NEW").ok());
  run.add(segmentNo(5, 2));
  run.add(segmentNo(6, 4));
  // Taken after the adds and just before the commit: until then a cut must show the old data base
  // complete. The window closes when the commit returns, so the second commit gets no such
  // allowance.
  timeline.provisionalFrom = files.steps().size();
  run.commit();
  timeline.provisionalTo = files.steps().size();
  timeline.marks.push_back({files.steps().size(), run.committed()});
  run.add(segmentNo(7, 3));
  run.commit();
  timeline.marks.push_back({files.steps().size(), run.committed()});
  ASSERT_TRUE(session.close().ok());
  // The provisional state seen by the judge is the old title's or the new.
  judgeEveryCut(files, timeline);
  // Exactly as long as a creation of the same segments.
  const Made fresh = madeWith({segmentNo(5, 2), segmentNo(6, 4), segmentNo(7, 3)}, "NEW");
  // The old data base had 15 points and the new one has 9, so the coordinate file must have been
  // shortened from 20 records to 14; a leftover tail would fail here.
  EXPECT_EQ(files.files().at(kIndex), fresh.index);
  EXPECT_EQ(files.files().at(kCoordinates), fresh.coordinates);
}

TEST(WriteSessionTest, AFullMediumLeavesTheLastCommitExactly) {
  for (const bool creation : {true, false}) {
    SCOPED_TRACE(creation ? "creation" : "append");
    const Made made = madeWith({segmentNo(1)}, "OLD");
    PowerCutFileSystem files;
    if (!creation) {
      files.addFile(kIndex, made.index);
      files.addFile(kCoordinates, made.coordinates);
    }
    Timeline timeline;
    timeline.mayBeAbsent = creation;
    std::vector<Segment> segments;
    // The starting state is empty for a creation and one segment for an append. Segment 1 joins
    // `segments` only afterwards, so from there on both cases share one list.
    timeline.marks.push_back({0, stateOf(creation ? segments : std::vector{segmentNo(1)}, "OLD")});
    WriteSession session(files);
    ASSERT_TRUE(creation ? session.create(kIndex, "OLD").ok()
                         : session.append(kIndex, made.header).ok());
    segments.push_back(segmentNo(1));
    if (creation) {
      const Segment s = segmentNo(1);
      ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
      ASSERT_TRUE(session.commit().ok());
      timeline.marks.push_back({files.steps().size(), stateOf(segments, "OLD")});
    }
    PowerCutFileSystem::Files committed = files.files();
    // Set after the creation's first commit, so both cases start from the same committed size with
    // the same room left. Each further segment needs 9 * 16 + 20 = 164 bytes, and the loop would
    // add up to 198 of them.
    files.fillAt(made.index.size() + made.coordinates.size() + 3000);
    Status failed;
    for (int n = 2; n < 200 && failed.ok(); ++n) {
      const Segment s = segmentNo(n, 9);
      failed = session.add(s.points, s.code, s.aux1, s.aux2);
      if (failed.ok()) segments.push_back(s);
      // Commits at n = 7, 14 and so on leave some segments uncommitted when the failure comes. The
      // snapshot and the mark are taken only after a successful commit, so they describe the last
      // durable state.
      if (failed.ok() && n % 7 == 0) {
        failed = session.commit();
        if (failed.ok()) {
          committed = files.files();
          timeline.marks.push_back({files.steps().size(), stateOf(segments, "OLD")});
        }
      }
    }
    if (failed.ok()) failed = session.commit();
    ASSERT_TRUE(failed.failed());
    EXPECT_EQ(failed.code(), failures::kDiskFull);
    EXPECT_EQ(failed.error(), ENOSPC);
    EXPECT_FALSE(failed.file().empty());
    EXPECT_TRUE(session.broken());
    // The failure sticks: a later commit reports the same code instead of trying again. close
    // still succeeds and takes the files back to the last commit.
    EXPECT_EQ(session.commit().code(), failures::kDiskFull);
    ASSERT_TRUE(session.close().ok());
    EXPECT_EQ(files.files(), committed);
    judgeEveryCut(files, timeline);
  }
}

TEST(WriteSessionTest, AFullMediumAtTheFirstCommitLeavesNoFiles) {
  PowerCutFileSystem files;
  // Too small for the coordinate file alone, which needs 5 + 11 records of 16 bytes, 256 in all.
  // The add still succeeds because nothing has been written yet, so the failure surfaces at the
  // commit.
  files.fillAt(200);
  WriteSession session(files);
  ASSERT_TRUE(session.create(kIndex, "T").ok());
  const Segment s = segmentNo(1, 11);
  ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());  // buffered
  EXPECT_EQ(session.commit().code(), failures::kDiskFull);
  ASSERT_TRUE(session.abandon().ok());
  EXPECT_TRUE(files.files().empty());
}

TEST(WriteSessionPowerCutTest, AnAbandonedCreationIsNoDataBaseAfterEveryCut) {
  PowerCutFileSystem files;
  Timeline timeline;
  timeline.mayBeAbsent = true;
  timeline.marks.push_back({0, stateOf({}, "T")});
  WriteSession session(files);
  ASSERT_TRUE(session.create(kIndex, "T").ok());
  for (int n = 1; n < 4; ++n) {
    const Segment s = segmentNo(n, 5);
    ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
  }
  ASSERT_TRUE(session.abandon().ok());
  EXPECT_TRUE(files.files().empty());
  // With a single empty mark, each cut must show no data base or an empty one, at no point any of
  // the three segments.
  judgeEveryCut(files, timeline);
}

TEST(WriteSessionTest, AnAbandonedCreationLeavesNoFilesAndAKilledOneIsTakenOver) {
  MemoryFileSystem files;
  {
    WriteSession session(files);
    ASSERT_TRUE(session.create(kIndex, "T").ok());
    const Segment s = segmentNo(1);
    ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
  }  // closed without a commit
  EXPECT_FALSE(files.exists(kIndex));
  EXPECT_FALSE(files.exists(kCoordinates));
  // What creations killed at their first sync, or after their provisional
  // header, leave.
  const Made empty = madeWith({}, "T");
  Bytes points = empty.coordinates;
  // Adds three filler records that the header does not count, like points written before a commit.
  // The other case has an empty index file and 80 zero bytes, the length of five header records.
  points.resize(points.size() + 3 * 16, 0x41);
  for (const auto& [index, coordinates] :
       std::vector<std::pair<Bytes, Bytes>>{{{}, Bytes(80, 0)}, {empty.index, points}}) {
    files.addFile(kIndex, index);
    files.addFile(kCoordinates, coordinates);
    EXPECT_TRUE(WriteSession::checkCreation(files, kIndex).ok());
    WriteSession session(files);
    ASSERT_TRUE(session.create(kIndex, "NEW").ok());
    const Segment s = segmentNo(2);
    ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
    ASSERT_TRUE(session.commit().ok());
    ASSERT_TRUE(session.close().ok());
    // The three points of segment 2 take the place of the three filler records, and the file must
    // equal a fresh creation, title included.
    EXPECT_EQ(files.contents(kCoordinates), madeWith({segmentNo(2)}, "NEW").coordinates);
  }
}

TEST(WriteSessionTest, ACreationNeverTakesADataBaseOrAnotherDataBasesFile) {
  MemoryFileSystem files;
  const Made made = madeWith({segmentNo(1)}, "OLD");
  files.addFile(kIndex, made.index);
  files.addFile(kCoordinates, made.coordinates);
  EXPECT_EQ(WriteSession::checkCreation(files, kIndex).code(), failures::kFileAlreadyExists);
  WriteSession session(files);
  EXPECT_EQ(session.create(kIndex, "T").code(), failures::kFileAlreadyExists);
  EXPECT_EQ(files.contents(kIndex), made.index);
  // coast.LSF is the coordinate file of coast.ndx.
  files.addFile("coast.ndx", made.index);
  files.addFile("coast.LSF", made.coordinates);
  // File names differ in case here: coast.NDX does not exist, but its coordinate file would be
  // coast.LSF, which belongs to coast.ndx. The refusal names that file and must leave no new index
  // behind.
  const Status taken = session.create("coast.NDX", "T");
  EXPECT_EQ(taken.code(), failures::kFileAlreadyExists);
  EXPECT_EQ(taken.file(), "coast.LSF");
  EXPECT_FALSE(files.exists("coast.NDX"));
  EXPECT_EQ(files.contents("coast.LSF"), made.coordinates);
  EXPECT_EQ(WriteSession::checkCreation(files, "coast.txt").code(), failures::kBadFileName);
  // Another writer holds it.
  MemoryFileSystem held;
  held.addFile("GRID1.NDX", {});
  // The index is empty, so it holds no data base that could cause the refusal; the lock does.
  ASSERT_EQ(held.holdLock("GRID1.NDX"), 0);
  EXPECT_EQ(WriteSession::checkCreation(held, "GRID1.NDX").code(), failures::kPermissionDenied);
}

TEST(WriteSessionTest, AnAppendRefusesADataBaseChangedSinceItWasRead) {
  MemoryFileSystem files;
  const Made made = madeWith({segmentNo(1)}, "OLD");
  files.addFile(kIndex, made.index);
  files.addFile(kCoordinates, made.coordinates);
  DatabaseHeader other = made.header;
  // The file holds one segment, so a header claiming two stands for a data base that changed after
  // the caller read it. The refused append must also close the index again.
  other.segmentCount = 2;
  WriteSession session(files);
  const Status changed = session.append(kIndex, other);
  EXPECT_EQ(changed.code(), failures::kPathFileAccessError);
  EXPECT_EQ(changed.file(), kIndex);
  EXPECT_FALSE(files.isOpen(kIndex));
  // Another writer holds it: refused with the lock's failure, its file and
  // errno.
  {
    MemoryFileSystem held;
    held.addFile(kIndex, made.index);
    held.addFile(kCoordinates, made.coordinates);
    // The lock is on the coordinate file only, so the status must name that file, and the index
    // must not stay open after the refusal.
    ASSERT_EQ(held.holdLock(kCoordinates), 0);
    WriteSession second(held);
    const Status locked = second.append(kIndex, made.header);
    EXPECT_EQ(locked.code(), failures::kPermissionDenied);
    EXPECT_EQ(locked.file(), kCoordinates);
    EXPECT_NE(locked.error(), 0);
    EXPECT_FALSE(held.isOpen(kIndex));
    const Status missing = second.create("nodir/NEW.NDX", "T");
    EXPECT_EQ(missing.code(), failures::kPathNotFound);
    EXPECT_EQ(missing.file(), "nodir/NEW.NDX");
    EXPECT_EQ(missing.error(), ENOTDIR);
  }
  // A value the format cannot store fails its segment alone.
  ASSERT_TRUE(session.append(kIndex, made.header).ok());
  const Segment s = segmentNo(2);
  // 2e38 is a finite float but beyond what the format can store. The same points are then added
  // with a valid code, and the final comparison shows that the failed attempt left no points
  // behind.
  EXPECT_EQ(session.add(s.points, 2e38F, 0, 0).code(), failures::kOverflow);
  ASSERT_TRUE(session.add(s.points, s.code, s.aux1, s.aux2).ok());
  ASSERT_TRUE(session.commit().ok());
  ASSERT_TRUE(session.close().ok());
  EXPECT_EQ(files.contents(kCoordinates), madeWith({segmentNo(1), segmentNo(2)}, "OLD").coordinates);
  // erase removes the data base.
  WriteSession eraser(files);
  const Made two = madeWith({segmentNo(1), segmentNo(2)}, "OLD");
  // The header from the in-memory data base matches because the files now hold the same two
  // segments. erase works on the data base this session has open and removes both files.
  ASSERT_TRUE(eraser.append(kIndex, two.header).ok());
  ASSERT_TRUE(eraser.erase().ok());
  EXPECT_FALSE(files.exists(kIndex));
  EXPECT_FALSE(files.exists(kCoordinates));
}

}  // namespace
}  // namespace talvik
