/*
 * Drives one WriteSession through the life of a data base opened for writing. Segments go through
 * write(), which starts the session when it is not yet running, and become final in commit(),
 * reached from flush(), release(), commitTransaction() and close(). Two sets of counts steer this:
 * counts_ follows what was written, committed_ what the last commit made final, and their
 * difference is the work still pending. A creation needs begin() before its first write; the other
 * starts open their files in startSession(). Once stopped_ is set or the session is broken,
 * write() and commit() refuse.
 */
#include "gdal/segdb_write_session.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <utility>

#include "base/failure_table.h"
#include "database/format/records.h"
#include "database/segments/segment_reader.h"

namespace talvik {
namespace {

bool sameCounts(const SegmentCounts& a, const SegmentCounts& b) {
  return a.segmentCount == b.segmentCount && a.lastPointRecord == b.lastPointRecord;
}

// Falls back to the word "failure" when the table has no message for the code. The result is
// copied into a std::string because CPLSPrintf returns a buffer that later calls reuse.
std::string codeText(FailureCode failed) {
  const auto text = lookUpMessage(failed.number(), failed.messageClass());
  return CPLSPrintf("%s (failure %d)", text ? std::string(*text).c_str() : "failure",
                    failed.number());
}

}  // namespace

std::string writeFailureText(const Status& failed, bool withFile) {
  // A denied permission means a held lock only when the system said EWOULDBLOCK or gave no error
  // at all. With another errno, such as EACCES, the general text below is used, with the file and
  // the system's words.
  if (failed.code() == failures::kPermissionDenied &&
      (failed.error() == EWOULDBLOCK || failed.error() == 0)) {
    return "another program (talvik, or a GIS program through this driver) is writing the data "
           "base";
  }
  std::string text = codeText(failed.code());
  if (withFile && !failed.file().empty()) text += CPLSPrintf(", %s", failed.file().c_str());
  if (failed.error() != 0) text += CPLSPrintf(": %s", VSIStrerror(failed.error()));
  return text;
}

std::string refusalText(FileOperation operation, int error) {
  return codeText(failureFromErrno(operation, error)) + ": " + VSIStrerror(error);
}

SegdbWriteSession::SegdbWriteSession(Start start, std::string indexPath,
                                     std::string coordinatePath, std::string title,
                                     FileSystem& files, const DatabaseHeader* header)
    : start_(start),
      indexPath_(std::move(indexPath)),
      coordinatePath_(std::move(coordinatePath)),
      title_(std::move(title)),
      files_(files),
      session_(files) {
  if (header != nullptr) header_ = *header;
  // Only an append counts on from the segments already there. A replacement keeps the header too,
  // because replace() needs it, but its counts start afresh.
  if (start_ == Start::kAppend && header != nullptr) {
    counts_ = {header->segmentCount, header->lastPointRecord};
  }
  // Equal counts at the start mean that nothing is pending on their account.
  committed_ = counts_;
}

// After an explicit close(), abandon() or erase(), closed_ is set and this call does nothing.
SegdbWriteSession::~SegdbWriteSession() { close(); }

// Returns false in every case, so that a caller can report and return in one statement. The
// closing words are added only when the writing has really ended, so state changes such as
// stopped_ must come before the call.
bool SegdbWriteSession::fail(const char* what, const Status& status) {
  CPLError(CE_Failure, status.code() == failures::kPermissionDenied ? CPLE_AppDefined : CPLE_FileIO,
           "%s: %s: %s%s", indexPath_.c_str(), what, writeFailureText(status).c_str(),
           session_.broken() || stopped_ ? "; the data base is as its last commit left it, and "
                                           "nothing more is written"
                                         : "");
  return false;
}

bool SegdbWriteSession::begin() {
  if (start_ != Start::kCreation) return true;
  if (const Status made = session_.create(indexPath_, title_); made.failed()) {
    if (made.code() == failures::kFileAlreadyExists) {
      // Names the file that the status reports, which may be either of the two, and the index path
      // when it reports none.
      CPLError(CE_Failure, CPLE_AppDefined,
               "SEGDB: %s exists already: another program made it meanwhile",
               made.file().empty() ? indexPath_.c_str() : made.file().c_str());
      return false;
    }
    CPLError(CE_Failure, CPLE_OpenFailed, "SEGDB: %s: the data base cannot be created: %s",
             indexPath_.c_str(), writeFailureText(made).c_str());
    return false;
  }
  return true;
}

bool SegdbWriteSession::startSession() {
  // Makes the call cheap to repeat: write() calls it for every segment, and a creation is normally
  // writing since begin().
  if (session_.writing()) return true;
  if (!header_) {
    stopped_ = true;
    CPLError(CE_Failure, CPLE_AppDefined, "%s: the data base's header is not known; nothing was "
             "changed", indexPath_.c_str());
    return false;
  }
  // A replacement replaces only until its first commit. From then on the files hold the new data
  // base, so a session started again after release() must append to it, not replace it.
  const Status started = start_ == Start::kReplacement && !committedAny_
                             ? session_.replace(indexPath_, *header_, title_)
                             : session_.append(indexPath_, *header_);
  if (started.ok()) return true;
  stopped_ = true;
  // This code without a system error is how a header that no longer matches shows itself; with a
  // system error it is an ordinary refusal to open, reported below.
  if (started.code() == failures::kPathFileAccessError && started.error() == 0) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: the data base changed since it was opened; nothing was changed",
             indexPath_.c_str());
    return false;
  }
  CPLError(CE_Failure, CPLE_OpenFailed, "%s: the data base cannot be written: %s; nothing was "
           "changed", indexPath_.c_str(), writeFailureText(started).c_str());
  return false;
}

bool SegdbWriteSession::fits(std::size_t points) const {
  // Both sides are widened to 64 bits so that the sum does not wrap in the type of the record
  // number. The limit itself is allowed: two records below it, 2 points fit and 3 do not.
  return static_cast<std::uint64_t>(counts_.lastPointRecord) + points <=
         static_cast<std::uint64_t>(kMaxRecordNumber);
}

bool SegdbWriteSession::write(std::span<const GeoPoint> points, float code, float aux1,
                              float aux2) {
  if (!writable()) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no more segments are written after the failure",
             indexPath_.c_str());
    return false;
  }
  // Checked before the session starts, so that a segment too large takes no lock and opens no
  // file.
  if (!fits(points.size())) {
    stopped_ = true;
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: a segment would take the data base past %lld coordinate records, the most it "
             "can count; nothing more is written",
             indexPath_.c_str(), static_cast<long long>(kMaxRecordNumber));
    return false;
  }
  if (!startSession()) return false;
  // A transaction started before the session did begins where it starts.
  if (savepoint_ && !*savepoint_) *savepoint_ = session_.savepoint();
  if (const Status added = session_.add(points, code, aux1, aux2); added.failed()) {
    // A broken session has lost what was not committed, so the counts go back to the last commit.
    if (session_.broken()) counts_ = committed_;
    return fail("writing a segment failed", added);
  }
  counts_ = session_.counts();
  return true;
}

// Compares counts instead of keeping a flag, so that work rolled back stops being pending by
// itself. A creation without segments is pending as well, and the close commits it as an empty
// data base, unless a transaction was ever started.
bool SegdbWriteSession::pending() const {
  if (!writable()) return false;
  if (!sameCounts(counts_, committed_)) return true;
  // A new layer is work of its own until a transaction takes its content.
  return start_ != Start::kAppend && !committedAny_ && !transactionStarted_;
}

// Called after the session has let its files go. When either file cannot be opened or read,
// header_ keeps its former value.
void SegdbWriteSession::readCommittedHeader() {
  OpenedReadable index = files_.openForReading(session_.names().index);
  OpenedReadable coordinates = files_.openForReading(session_.names().coordinates);
  std::unique_ptr<SegmentReader> reader;
  if (index.error == 0 && coordinates.error == 0 &&
      SegmentReader::open(std::move(index.file), session_.names().index,
                          std::move(coordinates.file), session_.names().coordinates, reader)
          .ok()) {
    header_ = reader->header();
  }
}

bool SegdbWriteSession::commit() {
  if (!writable()) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: nothing is committed after the failure",
             indexPath_.c_str());
    return false;
  }
  if (!session_.writing()) {
    // Nothing written since the files were let go (an append), or a
    // replacement with no segment yet.
    if (start_ != Start::kReplacement || committedAny_) return true;
    // A replacement without segments must still start the session, or the commit would leave the
    // old data base in place.
    if (!startSession()) return false;
  }
  if (const Status committed = session_.commit(); committed.failed()) {
    counts_ = committed_;
    return fail("the commit failed", committed);
  }
  // Readers are told of a commit only if it is the first or changed the counts. The test must come
  // before the two assignments below, which overwrite what it compares.
  if (session_.commits() > 0 && !(committedAny_ && sameCounts(counts_, committed_))) {
    newCommit_ = true;
  }
  committedAny_ = committedAny_ || session_.commits() > 0;
  committed_ = counts_;
  return true;
}

bool SegdbWriteSession::startTransaction() {
  if (savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: a transaction is open already",
             indexPath_.c_str());
    return false;
  }
  // Engages the outer optional, which marks the transaction as open, and leaves the inner one
  // empty. write() fills the inner one once a session runs.
  savepoint_.emplace();
  if (session_.writing()) *savepoint_ = session_.savepoint();
  transactionStarted_ = true;
  return true;
}

bool SegdbWriteSession::commitTransaction() {
  if (!savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return false;
  }
  // The transaction ends even when the commit fails. The commit also takes work written before the
  // transaction began.
  savepoint_.reset();
  return commit();
}

bool SegdbWriteSession::rollbackTransaction() {
  if (!savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return false;
  }
  // Copied first, since the reset on the next line destroys the savepoint.
  const std::optional<WriteSession::Savepoint> point = *savepoint_;
  savepoint_.reset();
  // Without a savepoint of the session, nothing was written in the
  // transaction.
  if (!point || !session_.writing() || stopped_) return true;
  const Status rolledBack = session_.rollback(*point);
  counts_ = session_.counts();
  if (rolledBack.failed()) return fail("the rollback failed", rolledBack);
  return true;
}

bool SegdbWriteSession::flush() {
  // Within a transaction nothing is committed, for a commit would make its work final and leave
  // the rollback nothing to undo.
  if (savepoint_) return writable();
  // An append lets the files and the lock go, so that another program may
  // write the data base while the client keeps it open.
  if (start_ == Start::kAppend) return release(true);
  return !pending() ? writable() : commit();
}

bool SegdbWriteSession::release(bool keep) {
  bool ok = writable();
  if (savepoint_) {
    // The open transaction is undone before the commit below, so that only the work written
    // outside it is kept. With `keep` false there is no commit, and no rollback is needed.
    if (keep && session_.writing() && *savepoint_) {
      session_.rollback(**savepoint_);
      counts_ = session_.counts();
    }
    savepoint_.reset();
  }
  if (keep && pending()) ok = commit() && ok;
  // Asked before the close, which ends the state it asks about.
  const bool hadSession = session_.writing() || session_.broken();
  if (const Status closed = session_.close(); closed.failed()) {
    fail("closing the files failed", closed);
    ok = false;
  }
  // Whatever was not committed is gone with the session. closed_ stays false, so a later write()
  // can start a new session.
  counts_ = committed_;
  if (hadSession && committedAny_) readCommittedHeader();
  return ok;
}

void SegdbWriteSession::abandon() {
  savepoint_.reset();
  session_.abandon();
  counts_ = committed_;
  closed_ = true;
}

bool SegdbWriteSession::erase() {
  savepoint_.reset();
  closed_ = true;
  // Erasing needs a session that holds the lock. If none is running, an append opens one, which
  // also checks that the data base is still the one the header describes.
  if (!session_.writing() && !session_.broken()) {
    if (!header_) return false;
    if (const Status started = session_.append(indexPath_, *header_); started.failed()) {
      CPLError(CE_Failure, CPLE_AppDefined, "SEGDB: %s: not deleted: %s; nothing was changed",
               indexPath_.c_str(), writeFailureText(started).c_str());
      return false;
    }
  }
  if (const Status erased = session_.erase(); erased.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "SEGDB: %s: deleting the data base failed: %s",
             indexPath_.c_str(), writeFailureText(erased).c_str());
    return false;
  }
  return true;
}

bool SegdbWriteSession::close() {
  if (closed_) return true;
  // Set before the work, so that a second call, such as the destructor's, does not commit or
  // report again.
  closed_ = true;
  if (savepoint_) {
    CPLDebug("SEGDB", "%s: closed within a transaction: what it wrote is rolled back",
             indexPath_.c_str());
    // Must come before pending() is asked: the rollback sets the counts back, and only the work
    // outside the transaction is then committed.
    rollbackTransaction();
  }
  bool ok = writable();
  if (pending()) ok = commit() && ok;
  if (start_ == Start::kCreation && !committedAny_) {
    CPLDebug("SEGDB", "%s: nothing was committed: the files made are removed",
             indexPath_.c_str());
  }
  // Reached also after a failed commit, so that the files are let go in any case.
  if (const Status closed = session_.close(); closed.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: closing the files failed: %s", indexPath_.c_str(),
             writeFailureText(closed).c_str());
    ok = false;
  }
  return ok;
}

}  // namespace talvik
