// The driver's writing of one segment data base: where segments go, when
// they become part of the data base, and what is left when they do not.
//
// Three starts:
//   - a creation: nothing exists yet. begin() makes both files, locks them
//     and writes the provisional header (segment_writing.h); the segments
//     follow it, and each commit makes what was written so far the data
//     base. A creation that never commits removes its files at the close.
//   - an append to a complete data base: nothing is written or locked until
//     the first segment, which takes the lock and checks that the header is
//     still the one read at the open; the segments follow the last records
//     the header counts, and a commit's one header write makes them part of
//     the data base. Until then every reader finds the old data base.
//   - a replacement of a data base whose layer was deleted: the old data
//     base stays whole on disk until the replacement's first commit, so its
//     segments are held until then; that commit takes the lock, writes the
//     provisional header over the old one, the held segments, and the new
//     header, and cuts the files to the new data base. A replacement that
//     never commits leaves the old data base as it was.
//
// Work written outside a transaction is committed work: the close, a
// FlushCache and a commit of a transaction commit it. A transaction is a
// savepoint: its rollback goes back to where it started, the files cut
// back to the lengths they had then (never below their lengths when the
// lock was taken), and undoes nothing written before it.
//
// A failure of the files or of the record limit stops the writing: the data
// base is put back as the last commit left it, and nothing more is written.
// Every failure is reported once, as a CE_Failure error in the driver's
// words (writeFailureText).
#ifndef TALVIK_GDAL_SEGDB_WRITE_SESSION_H_
#define TALVIK_GDAL_SEGDB_WRITE_SESSION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/failure_code.h"
#include "database/files/buffered_file_system.h"
#include "database/files/file_errors.h"
#include "database/files/file_system.h"
#include "database/format/database_header.h"
#include "database/format/geo_box.h"
#include "database/segments/segment_writer.h"
#include "database/segments/segment_writing.h"

namespace talvik {

// "MESSAGE (failure N)": a failure's message and its number; a failure of
// the lock (70) says that another program is writing the data base.
std::string writeFailureText(FailureCode failed);
// "MESSAGE (failure N): SYSTEM TEXT": a refusal of the platform (`error`, an
// errno value) of `operation`, by the failure the errno table gives it and by
// the system's own words.
std::string refusalText(FileOperation operation, int error);

class SegdbWriteSession {
 public:
  enum class Start { kCreation, kAppend, kReplacement };

  // `title` is the title record's 16 bytes. For an append, `header` is the
  // header read at the open, of a complete data base. The file layer
  // outlives the session.
  SegdbWriteSession(Start start, std::string indexPath, std::string coordinatePath,
                    std::string title, FileSystem& files, const DatabaseHeader* header = nullptr);
  ~SegdbWriteSession();  // close()
  SegdbWriteSession(const SegdbWriteSession&) = delete;
  SegdbWriteSession& operator=(const SegdbWriteSession&) = delete;

  // A creation's files, locked, with the provisional header; nothing for
  // the other starts. False after a CE_Failure error (no file left behind).
  bool begin();

  // Whether segments of `points` points more keep the last coordinate
  // record at or below the most a data base counts.
  bool fits(std::size_t points) const;
  // One segment behind the last. False after a CE_Failure error: the
  // writing has stopped, and the data base is as the last commit left it.
  bool write(std::span<const GeoPoint> points, float code, float aux1, float aux2);
  // What the data base holds with what was written so far, and its box.
  const SegmentCounts& counts() const { return counts_; }
  // False once a failure stopped the writing.
  bool writable() const { return !stopped_; }

  bool inTransaction() const { return savepoint_.has_value(); }
  // False after a CE_Failure error (one is open already, none is open, a
  // failed commit).
  bool startTransaction();
  bool commitTransaction();
  bool rollbackTransaction();

  // FlushCache: outside a transaction, commits the work written outside one.
  // True when nothing was to be done.
  bool flush();
  // Makes the session's work final as the close does, then lets the files
  // and the lock go; a later segment begins again as the first did. For a
  // layer that is deleted: `keep` false drops the work not yet committed
  // (the transaction's and what was written before it) instead.
  bool release(bool keep);
  // Drops what was not committed and lets the files go, as release(false);
  // the session is closed (a replacement given up).
  void abandon() {
    release(false);
    closed_ = true;
  }
  // The close: a transaction still open is rolled back quietly (the debug
  // output says so), the work outside one committed; a creation that has
  // committed nothing removes its files. False after a failure.
  bool close();

  // Whether any commit of this session has made the files a data base.
  bool committedAny() const { return committedAny_; }
  // The header of the last commit (of an append: the one read at the open
  // until then).
  const std::optional<DatabaseHeader>& committedHeader() const { return header_; }
  // A commit since this was last asked (readers must read the files again).
  bool takeNewCommit() { return std::exchange(newCommit_, false); }

 private:
  struct Point {
    SegmentCounts counts;
    std::optional<GeoBox> box;
  };
  // The segments of a replacement, held until its first commit.
  struct HeldSegment {
    std::uint32_t points;
    float code, aux1, aux2;
  };

  bool holding() const { return start_ == Start::kReplacement && !committedAny_; }
  bool pending() const;
  // Opens and locks the files of an append; checks the header.
  bool lockForAppend();
  bool commit();
  bool commitHeld();
  // Back to `to`: the files cut back behind it (or the held segments).
  void goBackTo(const Point& to);
  // After a failure: the last commit back on the medium, the writing stopped.
  void stop(const std::string& what, FailureCode failed);
  void cutBack(const SegmentCounts& keep);
  bool removeFiles(const char* why);
  bool readHeaderOnDisk(DatabaseHeader& header, std::uint64_t* indexBytes,
                        std::uint64_t* coordinateBytes);

  Start start_;
  std::string indexPath_;
  std::string coordinatePath_;
  std::string title_;
  FileSystem& files_;
  BufferedFileSystem buffered_{files_};
  SegmentWriter database_{buffered_};
  SegmentAppender appender_{database_};
  std::optional<DatabaseHeader> header_;  // of an append: as last committed
  std::optional<GeoBox> openBox_;         // of an append: its corners at the open
  SegmentCounts counts_;
  std::optional<GeoBox> box_;  // of the points written
  Point committed_;
  std::optional<Point> savepoint_;
  bool transactionStarted_ = false;  // ever
  bool committedAny_ = false;
  bool newCommit_ = false;
  bool filesOpen_ = false;  // locked
  bool stopped_ = false;
  bool closed_ = false;
  // No cut goes below the files' lengths when the lock was taken, or at the
  // last commit.
  std::uint64_t indexBytes_ = 0;
  std::uint64_t coordinateBytes_ = 0;
  std::vector<GeoPoint> heldPoints_;
  std::vector<HeldSegment> heldSegments_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_WRITE_SESSION_H_
