// The write session: every change that a writer other than talvik's run (the
// GDAL driver) makes to one segment data base, decided in one place. It owns
// the data base's two names, the writer's lock on both files, the segments
// appended since the last commit, the savepoints, the rollback, the commit
// and the removal of a creation given up.
//
// Whatever order its calls come in, the files change only by whole commits:
// at every moment (a power cut, a kill, a failure of the medium) a reader of
// the files finds the data base of the last commit, byte for byte in every
// record it reads (title, corners, each segment's entry and points), or, for
// a creation or a replacement passing through its commit, talvik's
// provisional state (a data base of no segments); never a part of what was
// appended since.
//
// States and what the files hold in each:
//   idle       nothing open; no file touched. The state a session starts
//              and ends in (abandon, erase, close); left by create,
//              replace, append.
//   writing    both files open and locked (WritableFile::lock) until the
//              session ends; segments go into them through a buffered file
//              layer (BufferedFileSystem), behind the last committed
//              records: a creation behind its provisional header, an append
//              behind the records the header counts (over any stale tail),
//              a replacement behind the data base it replaces (its records
//              are moved into place at its commit). Left by a failure
//              (broken), abandon, erase, close.
//   broken     a failure of the files (a refused write, a full medium, a
//              refused sync) or of the commit: the session has gone back to
//              the last commit on its own (as rollback does, the header
//              records of that commit put back), and every later add and
//              commit fails with the first failure's status. Left by
//              abandon, erase, close.
// Ending a session closes the files and lets the lock go.
//
// A commit (commitSegments, segment_writing.h, shared with talvik's run):
// every record on the medium; then the title record and the corners, widened
// to every point the data base holds, written and on the medium; then the
// index header with the new counts, one write of its 20 bytes at offset 0,
// on the medium; then the directory when the files were created. The corners
// are coordinate records and reach the medium before the header: a commit
// that is killed may leave a box wider than its data, never narrower.
//
// Failures are Status values (base/status.h): the failure number of the
// errno table (file_errors.h) or of the format, the file concerned and the
// errno behind it. Nothing throws.
#ifndef TALVIK_DATABASE_SEGMENTS_WRITE_SESSION_H_
#define TALVIK_DATABASE_SEGMENTS_WRITE_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "database/files/buffered_file_system.h"
#include "database/files/database_names.h"
#include "database/files/file_system.h"
#include "database/format/database_header.h"
#include "database/format/geo_box.h"
#include "database/format/geo_point.h"
#include "database/segments/segment_writer.h"
#include "database/segments/segment_writing.h"

namespace talvik {

class WriteSession {
 public:
  // What a savepoint keeps: the segments and the box at that moment.
  struct Savepoint {
    SegmentCounts counts;
    std::optional<GeoBox> box;
    std::uint64_t commits = 0;  // commits made before it
  };

  // Files go through `files` (the platform's, GDAL's, the tests'), which
  // must outlive the session; the session buffers its writes itself.
  explicit WriteSession(FileSystem& files);
  // close().
  ~WriteSession();
  WriteSession(const WriteSession&) = delete;
  WriteSession& operator=(const WriteSession&) = delete;

  // Whether a data base may be created with the index file `indexPath`,
  // tested without making, opening for writing or locking anything (for a
  // driver's Create, before any layer is accepted). Fails with:
  //   64 for a name without the extension .ndx (any case);
  //   58 "File already exists" for a data base there already: an index file
  //     that holds a segment, or a coordinate file of its name
  //     (DatabaseNames) that holds more than its five header records, or
  //     a coordinate file that another index file's data base reads
  //     (coast.LSF beside coast.ndx, when coast.NDX is asked for);
  //   70 when a writer holds either file locked;
  //   the errno table's failure of a refused test (76 for a missing
  //     directory).
  // What a killed creation leaves (files without a segment: an index file
  // of less than one record, or one whose header counts no segment) is no
  // data base: create takes it over.
  static Status checkCreation(FileSystem& files, const std::string& indexPath);

  // idle -> writing: a new data base. checkCreation, then both files made
  // (index first) or taken over, each locked as soon as it is open, the
  // check made again under the lock, then the provisional header (no
  // segment, this title, corners zero) written and on the medium. The
  // coordinate file is the index file's own name (DatabaseNames). Makes no
  // file when it fails, and removes what it made. `title` is the title
  // record's 16 bytes (cut or blank-padded).
  Status create(const std::string& indexPath, std::string_view title);

  // idle -> writing: segments added to the existing data base `indexPath`.
  // Both files opened (never created, never through a link) and locked;
  // under the lock the header is read and must equal `expected` (the one
  // the caller read when it opened the data base), else it fails with 75
  // and no errno: the data base changed meanwhile, and nothing is written.
  // The files' lengths are noted, and the stale tail behind the records the
  // header counts is kept (in memory), so that a rollback puts it back.
  // Writes nothing.
  Status append(const std::string& indexPath, const DatabaseHeader& expected);

  // idle -> writing: a new data base in place of the existing `indexPath`
  // (its two files, as DatabaseNames pairs them), with `title`. As append,
  // but the header may be any; nothing the old data base's readers see
  // changes before the commit. Until the first commit the new segments are
  // kept behind the old data base's records; that commit writes the
  // provisional header, moves them into place, and commits them (the files
  // then cut to the new data base's lengths). A rollback or abandon before
  // it leaves the old data base byte for byte.
  Status replace(const std::string& indexPath, const DatabaseHeader& expected,
                 std::string_view title);

  // Whether a segment of `pointCount` points keeps the last coordinate
  // record within kMaxRecordNumber (records.h). add refuses one that does
  // not with 6 "Overflow", before writing anything.
  bool fits(std::size_t pointCount) const;

  // writing: one segment (its points, then its entry) behind the last one;
  // the box widens to its points. Nothing of it is part of the data base
  // before the next commit. A failure of the files makes the session
  // broken (the files back at the last commit). REQUIRES: 2 or more points
  // is the caller's rule; the session stores what it is given.
  Status add(std::span<const GeoPoint> points, float code, float aux1, float aux2);

  // writing: the segments and box as they stand, for rollback.
  Savepoint savepoint() const;

  // writing: the segments added since `point` undone: the files cut back to
  // the exact lengths they had at it, and the bytes of a stale tail that
  // the segments since wrote over put back, so that both files are byte for
  // byte as they were at the savepoint; the next add follows it. A
  // savepoint from before the last commit goes back to that commit
  // (nothing committed is undone). broken: nothing to do (the files are at
  // the last commit already). A failure of the files makes it broken.
  Status rollback(const Savepoint& point);

  // writing: the commit of every segment added since the last one (of none:
  // a creation's first commit makes an empty data base; otherwise nothing
  // is written). On a failure the files go back to the last commit (its
  // title, corners and header included) and the session is broken. broken:
  // fails with the first failure's status.
  Status commit();

  // Ends the session without a commit of what was added since the last
  // one, which is undone (rollback). A creation that never committed is
  // removed: both files cut to nothing and removed while still locked (a
  // file whose name now names another file is left alone). A replacement
  // that never committed leaves the old data base byte for byte. The files
  // are closed; idle. Nothing to do when idle.
  Status abandon();

  // Removes the data base (both files, under the lock) and ends the
  // session: a delete whose replacement never came (a driver's DeleteLayer
  // with no new layer by the close). writing or broken.
  Status erase();

  // Ends the session as abandon does (no commit: the caller commits first
  // what it wants kept), and reports a refused close.
  Status close();

  // The counts and box that the next commit makes the data base's.
  const SegmentCounts& counts() const { return counts_; }
  const std::optional<GeoBox>& box() const { return box_; }
  // The counts the data base's header holds on the medium (at the last
  // commit; for a creation before its first, no segment).
  const SegmentCounts& committedCounts() const { return committed_; }
  // Commits made by this session.
  std::uint64_t commits() const { return commits_; }
  // Whether the session writes (writing) or failed (broken).
  bool writing() const { return state_ == State::kWriting; }
  bool broken() const { return state_ == State::kBroken; }
  // The data base's two file names, once create, append or replace has
  // resolved them.
  const DatabaseNames& names() const { return names_; }

 private:
  enum class State { kIdle, kWriting, kBroken };
  enum class Kind { kCreation, kAppend, kReplacement };
  // Where undoing everything since the last commit goes back to.
  struct Restart {
    SegmentCounts counts;
    std::optional<GeoBox> box;
  };

  Status begin(Kind kind, const std::string& indexPath, const DatabaseHeader& expected,
               std::string_view title);
  // A segment refused by the writer: a value it cannot store (6) undoes
  // that segment alone; any other failure breaks the session.
  Status refusedSegment(FailureCode code);
  // Goes back to the last commit after `status` (broken), and returns it.
  Status failed(Status status);
  // Both files back to what they held when the segments were `counts`.
  Status backTo(const SegmentCounts& counts);
  // The header records of the last commit put back, and on the medium.
  Status restoreHeader();
  Status commitReplacement();
  // Copies `length` bytes of one file from `from` down to `to`.
  Status moveDown(SegmentWriter::Which which, std::uint64_t from, std::uint64_t to,
                  std::uint64_t length);
  Status fromWriter(FailureCode code) const;
  // Each file's end when the segments are `counts`.
  std::uint64_t indexEnd(const SegmentCounts& counts) const;
  std::uint64_t coordinateEnd(const SegmentCounts& counts) const;
  void reset();

  FileSystem& files_;
  BufferedFileSystem buffered_;
  SegmentWriter writer_;
  DatabaseNames names_;
  State state_ = State::kIdle;
  Kind kind_ = Kind::kCreation;
  Status brokenBy_;
  std::string title_;  // 16 bytes
  SegmentCounts counts_;
  std::optional<GeoBox> box_;
  Restart restart_;
  bool moving_ = false;  // a replacement's commit is moving its records
  // What the header records on the medium hold.
  SegmentCounts committed_;
  std::string committedTitle_;
  CornerTable committedCorners_{};
  std::uint64_t commits_ = 0;
  // A replacement's records lie this far behind their places until its
  // commit moves them (0 otherwise).
  std::uint64_t segmentShift_ = 0, pointShift_ = 0;
  // The files' lengths at the start, and their stale tails: the bytes from
  // the end of the records of restart_.counts to the end of each file.
  std::uint64_t indexLength_ = 0, coordinateLength_ = 0;
  std::vector<std::uint8_t> indexTail_, coordinateTail_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENTS_WRITE_SESSION_H_
