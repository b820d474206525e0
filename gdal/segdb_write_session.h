// The driver's side of writing one segment data base: when the write
// session (database/segments/write_session.h) starts, when what was written
// is committed, what a transaction is, and the driver's words for its
// failures.
//
// Three starts:
//   - a creation: begin() makes both files, locks them and writes the
//     provisional header; a creation that never commits removes its files
//     at the close.
//   - an append to a complete data base: nothing is written or locked until
//     the first segment, which takes the lock and checks that the header is
//     still the one read at the open; until a commit every reader finds the
//     old data base.
//   - a replacement of a data base whose layer was deleted: the old data
//     base stays whole on disk until the replacement's first commit (the
//     write session keeps the new segments behind the old records, and
//     moves them into place at that commit); a replacement that never
//     commits leaves the old data base as it was.
//
// Work written outside a transaction is committed work: the close, a
// FlushCache and a commit of a transaction commit it. A transaction is a
// savepoint: its rollback goes back to where it started, byte for byte, and
// undoes nothing written before it. A FlushCache or a close with nothing
// written since the last commit commits nothing (a rolled-back creation
// leaves no files).
//
// A failure of the files stops the writing: the data base is as the last
// commit left it, and nothing more is written. Every failure is reported
// once, as a CE_Failure error in the driver's words (writeFailureText).
#ifndef TALVIK_GDAL_SEGDB_WRITE_SESSION_H_
#define TALVIK_GDAL_SEGDB_WRITE_SESSION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/failure_code.h"
#include "base/status.h"
#include "database/files/file_errors.h"
#include "database/files/file_system.h"
#include "database/format/database_header.h"
#include "database/segments/write_session.h"

namespace talvik {

// "MESSAGE (failure N)": a failure's message and its number, then the file
// and the system's words when the status names them; a failure of the lock
// (70) says that another program is writing the data base.
std::string writeFailureText(const Status& failed, bool withFile = true);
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
  // What the data base holds with what was written so far.
  const SegmentCounts& counts() const { return counts_; }
  // False once a failure stopped the writing.
  bool writable() const { return !stopped_ && !session_.broken(); }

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
  void abandon();
  // Removes the data base (both files, under the lock): a delete whose
  // layer no new one replaced. False after a CE_Failure error.
  bool erase();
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
  // Starts the write session of an append or a replacement; false after a
  // CE_Failure error.
  bool startSession();
  bool pending() const;
  bool commit();
  // Reports a failure of the session (`what` failed) as a CE_Failure error.
  bool fail(const char* what, const Status& status);
  // The header on the medium after a commit, for the next append.
  void readCommittedHeader();

  Start start_;
  std::string indexPath_;
  std::string coordinatePath_;
  std::string title_;
  FileSystem& files_;
  WriteSession session_;
  std::optional<DatabaseHeader> header_;  // as last committed (an append's: as read at the open)
  SegmentCounts counts_;                  // what the next commit makes the data base's
  SegmentCounts committed_;
  // The transaction's start: the session's savepoint, or none while the
  // session had not started (nothing written since the last commit).
  std::optional<std::optional<WriteSession::Savepoint>> savepoint_;
  bool transactionStarted_ = false;  // ever
  bool committedAny_ = false;
  bool newCommit_ = false;
  bool stopped_ = false;  // the record limit, or a failure of the session
  bool closed_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_WRITE_SESSION_H_
