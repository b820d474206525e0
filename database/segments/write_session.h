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
  // driver's Create, before any layer is accepted). The coordinate file is
  // the index file's own spelling (ownCoordinateName). Fails with:
  //   64 for a name without the extension .ndx (any case);
  //   58 "File already exists" for a data base there already: an index file
  //     whose header counts a segment, or that is no index file at all (less
  //     than one record is none; a first record whose point header count is
  //     not 5 is something else); and for a coordinate file that another
  //     index file's data base reads (coast.LSF beside coast.ndx, when
  //     coast.NDX is asked for), naming that coordinate file;
  //   70 when a writer holds either file locked;
  //   the errno table's failure of a refused look at the index file.
  // What a killed creation leaves (an index file of less than one record,
  // or one whose header counts no segment, and any coordinate file of its
  // own beside it or alone) holds no segment a reader could find: create
  // takes it over, as it takes over an empty data base (no segment).
  static Status checkCreation(FileSystem& files, const std::string& indexPath);

  // idle -> writing: a new data base. checkCreation, then both files made
  // (index first, never through a link) or taken over, each locked as soon
  // as it is open, the index file checked again under the lock, both cut
  // to nothing, then the provisional header (no segment, this title,
  // corners zero) written and on the medium. A failure leaves no file that
  // it made or took over. `title` gives the title record's 16 bytes (cut or
  // blank-padded).
  Status create(const std::string& indexPath, std::string_view title);

  // idle -> writing: segments added to the existing data base `indexPath`.
  // Both files opened (never created, never through a link) and locked;
  // under the lock the header is read and must equal `expected` (the one
  // the caller read when it opened the data base), else it fails with 75
  // and no errno: the data base changed meanwhile, and nothing is written.
  // The files' lengths are noted; the bytes of the stale tail behind the
  // records the header counts are read and kept (in memory) just before the
  // segments first write over them, and let go once a commit covers them,
  // so that a rollback can put them back: the session holds at most what
  // the segments since the last commit wrote over. Writes nothing.
  Status append(const std::string& indexPath, const DatabaseHeader& expected);

  // idle -> writing: a new data base in place of the existing `indexPath`
  // (its two files, as databaseNamesOf pairs them), with `title`. Opened
  // and checked as append is (`expected` is the old data base's header);
  // nothing the old data base's readers see changes before the first
  // commit. Until then the new segments are kept behind the old data base's
  // records (over its stale tail); that commit puts them on the medium,
  // writes the provisional header (no segment) and puts it on the medium,
  // moves the new records into place, and commits them as any commit does;
  // the files are then cut to the new data base's lengths, byte for byte
  // what a creation of the same segments makes. A power cut or a failure
  // while the records move leaves the provisional state, never a mix of
  // old and new. A rollback or abandon before that commit leaves the old
  // data base byte for byte. After it, the session goes on as an append.
  Status replace(const std::string& indexPath, const DatabaseHeader& expected,
                 std::string_view title);

  // Whether a segment of `pointCount` points keeps the last coordinate
  // record within kMaxRecordNumber (records.h). add refuses one that does
  // not with 6 "Overflow", before writing anything.
  bool fits(std::size_t pointCount) const;

  // writing: one segment (its points, then its entry) behind the last one;
  // the box widens to its points. Nothing of it is part of the data base
  // before the next commit. A value the format cannot store (6: a
  // number of 2^127 or more in magnitude) fails this segment alone, which is undone; a
  // segment beyond the record limit (fits) fails with 6 before anything is
  // written. Any other failure (of the files) makes the session broken, the
  // files back at the last commit. broken: the first failure's status.
  // REQUIRES: `points` is not empty.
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
  // a creation's or a replacement's first commit makes an empty data base;
  // otherwise nothing is written). Before the commit the locks are taken
  // again (SegmentWriter::confirmLocks): files removed or replaced by
  // another program meanwhile fail it with 70. On a failure the files go back to the last commit (its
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
  // A file's stale tail: from the end of the records it began with to its
  // length then, and the part of it that segments since the last commit
  // wrote over, kept to be put back.
  struct StaleTail {
    SegmentWriter::Which which;
    std::uint64_t length = 0;  // the file's length at the start
    std::uint64_t keptFrom = 0;
    std::vector<std::uint8_t> kept;  // the bytes from keptFrom on
    std::uint64_t keptEnd() const { return keptFrom + kept.size(); }
  };
  // Keeps `tail`'s bytes up to `end` (a little beyond, in blocks) before a
  // write reaches them.
  Status keep(StaleTail& tail, std::uint64_t end);
  // Lets the bytes below `end` go (a commit covers them).
  static void letGo(StaleTail& tail, std::uint64_t end);

  StaleTail indexTail_{SegmentWriter::Which::kIndex, 0, 0, {}};
  StaleTail coordinateTail_{SegmentWriter::Which::kCoordinates, 0, 0, {}};
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENTS_WRITE_SESSION_H_
