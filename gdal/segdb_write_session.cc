#include "gdal/segdb_write_session.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <utility>

#include "base/failure_table.h"
#include "database/format/records.h"
#include "database/segments/segment_reader.h"

namespace talvik {
namespace {

bool sameCounts(const SegmentCounts& a, const SegmentCounts& b) {
  return a.segmentCount == b.segmentCount && a.lastPointRecord == b.lastPointRecord;
}

bool sameHeader(const DatabaseHeader& a, const DatabaseHeader& b) {
  if (a.segmentCount != b.segmentCount || a.lastPointRecord != b.lastPointRecord ||
      a.title != b.title) {
    return false;
  }
  for (std::size_t i = 0; i < a.corners.size(); ++i) {
    if (a.corners[i].latitude != b.corners[i].latitude ||
        a.corners[i].longitude != b.corners[i].longitude) {
      return false;
    }
  }
  return true;
}

// The lengths of both files that hold the records `counts` names.
std::uint64_t indexBytesOf(const SegmentCounts& counts) {
  return (static_cast<std::uint64_t>(counts.segmentCount) + 1) * kIndexRecordLength;
}
std::uint64_t coordinateBytesOf(const SegmentCounts& counts) {
  return static_cast<std::uint64_t>(counts.lastPointRecord) * kCoordinateRecordLength;
}

}  // namespace

std::string writeFailureText(FailureCode failed) {
  if (failed == failures::kPermissionDenied) {
    return "another program (talvik, or GIS software through this driver) is writing the data "
           "base";
  }
  const auto text = lookUpMessage(failed.number(), failed.messageClass());
  return CPLSPrintf("%s (failure %d)", text ? std::string(*text).c_str() : "failure",
                    failed.number());
}

std::string refusalText(FileOperation operation, int error) {
  return writeFailureText(failureFromErrno(operation, error)) + ": " + VSIStrerror(error);
}

SegdbWriteSession::SegdbWriteSession(Start start, std::string indexPath,
                                     std::string coordinatePath, std::string title,
                                     FileSystem& files, const DatabaseHeader* header)
    : start_(start),
      indexPath_(std::move(indexPath)),
      coordinatePath_(std::move(coordinatePath)),
      title_(std::move(title)),
      files_(files) {
  if (header != nullptr) header_ = *header;
  if (start_ == Start::kAppend && header != nullptr) {
    counts_ = {header->segmentCount, header->lastPointRecord};
    if (header->segmentCount > 0) openBox_ = boxOfCorners(header->corners);
  }
  committed_ = {counts_, box_};
  appender_.restart(counts_);
}

SegdbWriteSession::~SegdbWriteSession() { close(); }

bool SegdbWriteSession::begin() {
  if (start_ != Start::kCreation) return true;
  if (FailureCode f = database_.openFiles(indexPath_, coordinatePath_); f.failed()) {
    CPLError(CE_Failure, CPLE_OpenFailed, "SEGDB: %s: the data base cannot be created: %s",
             indexPath_.c_str(), writeFailureText(f).c_str());
    return false;
  }
  // Both files locked: another creation of the name may have finished in
  // the meantime, and its data base is not written over.
  for (const std::string& path : {indexPath_, coordinatePath_}) {
    const OpenedReadable opened = files_.openForReading(path);
    if (opened.error == 0 && opened.file->size() > 0) {
      database_.closeRemovingCreated();
      CPLError(CE_Failure, CPLE_AppDefined,
               "SEGDB: %s exists already: another program made it meanwhile", path.c_str());
      return false;
    }
  }
  filesOpen_ = true;
  if (FailureCode f = writeProvisionalHeader(database_, title_, CornerTable{}); f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the provisional header could not be written: %s",
             indexPath_.c_str(), writeFailureText(f).c_str());
    removeFiles("the files failed");
    return false;
  }
  indexBytes_ = indexBytesOf(SegmentCounts{});
  coordinateBytes_ = coordinateBytesOf(SegmentCounts{});
  return true;
}

bool SegdbWriteSession::readHeaderOnDisk(DatabaseHeader& header, std::uint64_t* indexBytes,
                                         std::uint64_t* coordinateBytes) {
  std::unique_ptr<SegmentReader> reader;
  OpenedReadable index = files_.openForReading(indexPath_);
  OpenedReadable coordinates = files_.openForReading(coordinatePath_);
  if (index.error != 0 || coordinates.error != 0 ||
      !SegmentReader::open(std::move(index.file), indexPath_, std::move(coordinates.file),
                           coordinatePath_, reader)
           .ok()) {
    return false;
  }
  header = reader->header();
  if (indexBytes != nullptr) *indexBytes = reader->files().indexBytes;
  if (coordinateBytes != nullptr) *coordinateBytes = reader->files().coordinateBytes;
  return true;
}

bool SegdbWriteSession::lockForAppend() {
  if (FailureCode f = database_.openFiles(indexPath_, coordinatePath_); f.failed()) {
    stopped_ = true;
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: the data base cannot be written: %s; nothing was "
             "changed", indexPath_.c_str(), writeFailureText(f).c_str());
    return false;
  }
  // Under the lock: the header is still the one the open read (or the last
  // commit wrote), and the files are as long as they are now.
  DatabaseHeader now;
  if (!header_ || !readHeaderOnDisk(now, &indexBytes_, &coordinateBytes_) ||
      !sameHeader(now, *header_)) {
    stopped_ = true;
    database_.closeDatabase();
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: the data base changed since it was opened; nothing was changed",
             indexPath_.c_str());
    return false;
  }
  filesOpen_ = true;
  return true;
}

bool SegdbWriteSession::fits(std::size_t points) const {
  return static_cast<std::uint64_t>(counts_.lastPointRecord) + points <=
         static_cast<std::uint64_t>(kMaxRecordNumber);
}

bool SegdbWriteSession::write(std::span<const GeoPoint> points, float code, float aux1,
                              float aux2) {
  if (stopped_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no more segments are written after the failure",
             indexPath_.c_str());
    return false;
  }
  if (!fits(points.size())) {
    stop(CPLSPrintf("the data base would pass %lld coordinate records, the most it can count",
                    static_cast<long long>(kMaxRecordNumber)),
         kNoFailure);
    return false;
  }
  if (holding()) {
    heldPoints_.insert(heldPoints_.end(), points.begin(), points.end());
    heldSegments_.push_back({static_cast<std::uint32_t>(points.size()), code, aux1, aux2});
    counts_ = {counts_.segmentCount + 1.0F,
               static_cast<float>(points.size()) + counts_.lastPointRecord};
  } else {
    if (!filesOpen_ && !lockForAppend()) return false;
    if (FailureCode f = appender_.write(points, code, aux1, aux2); f.failed()) {
      stop("writing a segment failed", f);
      return false;
    }
    counts_ = appender_.counts();
  }
  mergeBox(box_, boxOfPoints(points));
  return true;
}

bool SegdbWriteSession::pending() const {
  if (stopped_) return false;
  if (!sameCounts(counts_, committed_.counts)) return true;
  // A new layer is work of its own until a transaction takes its content.
  return start_ != Start::kAppend && !committedAny_ && !transactionStarted_;
}

bool SegdbWriteSession::commit() {
  if (stopped_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: nothing is committed after the failure",
             indexPath_.c_str());
    return false;
  }
  if (holding()) return commitHeld();
  if (sameCounts(counts_, committed_.counts) && (committedAny_ || start_ == Start::kAppend)) {
    return true;
  }
  if (!filesOpen_) return true;  // nothing written since the files were let go
  std::optional<GeoBox> box = openBox_;
  if (box_) mergeBox(box, *box_);
  const CornerTable corners = cornersOf(box);
  if (FailureCode f = database_.confirmLocks(); f.failed()) {
    stop("the files were removed or replaced by another program while they were written", f);
    return false;
  }
  if (FailureCode f = writeFinalHeader(database_, counts_, title_, corners); f.failed()) {
    stop("the commit failed", f);
    return false;
  }
  committed_ = {counts_, box_};
  committedAny_ = true;
  newCommit_ = true;
  DatabaseHeader header;
  header.segmentCount = counts_.segmentCount;
  header.pointHeaderCount = kPointHeaderCount;
  header.lastPointRecord = counts_.lastPointRecord;
  header.title = title_;
  header.corners = corners;
  header_ = header;
  indexBytes_ = std::max(indexBytes_, indexBytesOf(counts_));
  coordinateBytes_ = std::max(coordinateBytes_, coordinateBytesOf(counts_));
  return true;
}

bool SegdbWriteSession::commitHeld() {
  if (FailureCode f = database_.openFiles(indexPath_, coordinatePath_); f.failed()) {
    stopped_ = true;
    CPLError(CE_Failure, CPLE_OpenFailed,
             "%s: the data base cannot be replaced: %s; it stays as it was", indexPath_.c_str(),
             writeFailureText(f).c_str());
    return false;
  }
  DatabaseHeader now;
  if (header_ && (!readHeaderOnDisk(now, nullptr, nullptr) || !sameHeader(now, *header_))) {
    stopped_ = true;
    database_.closeDatabase();
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: the data base changed since it was opened; it is not replaced",
             indexPath_.c_str());
    return false;
  }
  filesOpen_ = true;
  indexBytes_ = indexBytesOf(SegmentCounts{});
  coordinateBytes_ = coordinateBytesOf(SegmentCounts{});
  // From here to the new header the data base reads as unfinished, never as
  // a mix of the old and the new.
  FailureCode f = writeProvisionalHeader(database_, title_, CornerTable{});
  appender_.restart(SegmentCounts{});
  std::size_t first = 0;
  for (const HeldSegment& segment : heldSegments_) {
    if (f.failed()) break;
    f = appender_.write(std::span<const GeoPoint>(heldPoints_).subspan(first, segment.points),
                        segment.code, segment.aux1, segment.aux2);
    first += segment.points;
  }
  if (f.ok()) f = writeFinalHeader(database_, counts_, title_, cornersOf(box_));
  if (f.failed()) {
    committedAny_ = true;  // the old data base is gone: what stands is the provisional header
    committed_ = {};
    heldPoints_.clear();
    heldSegments_.clear();
    stop("the replacement could not be committed", f);
    return false;
  }
  if (FailureCode cut = database_.cutFiles(indexBytesOf(counts_), coordinateBytesOf(counts_));
      cut.failed()) {
    CPLDebug("SEGDB", "%s: the old data base's records behind the new ones stay: %s",
             indexPath_.c_str(), writeFailureText(cut).c_str());
  }
  heldPoints_ = {};
  heldSegments_ = {};
  committedAny_ = true;
  committed_ = {counts_, box_};
  newCommit_ = true;
  DatabaseHeader header;
  header.segmentCount = counts_.segmentCount;
  header.pointHeaderCount = kPointHeaderCount;
  header.lastPointRecord = counts_.lastPointRecord;
  header.title = title_;
  header.corners = cornersOf(box_);
  header_ = header;
  indexBytes_ = indexBytesOf(counts_);
  coordinateBytes_ = coordinateBytesOf(counts_);
  return true;
}

void SegdbWriteSession::cutBack(const SegmentCounts& keep) {
  if (!filesOpen_) return;
  // A full medium closes the file it refused: open both again.
  FailureCode f =
      database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) {
    f = database_.cutFiles(std::max(indexBytes_, indexBytesOf(keep)),
                           std::max(coordinateBytes_, coordinateBytesOf(keep)));
  }
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the files could not be cut back to the last commit: %s; the data base reads as "
             "that commit left it, with a stale tail",
             indexPath_.c_str(), writeFailureText(f).c_str());
  }
}

void SegdbWriteSession::goBackTo(const Point& to) {
  counts_ = to.counts;
  box_ = to.box;
  if (holding()) {
    heldSegments_.resize(static_cast<std::size_t>(to.counts.segmentCount));
    heldPoints_.resize(static_cast<std::size_t>(to.counts.lastPointRecord) - kHeaderRecords);
    return;
  }
  appender_.restart(to.counts);
  cutBack(to.counts);
}

void SegdbWriteSession::stop(const std::string& what, FailureCode failed) {
  stopped_ = true;
  CPLError(CE_Failure, CPLE_FileIO, "%s: %s%s%s; nothing more is written", indexPath_.c_str(),
           what.c_str(), failed.failed() ? ": " : "",
           failed.failed() ? writeFailureText(failed).c_str() : "");
  counts_ = committed_.counts;
  box_ = committed_.box;
  savepoint_.reset();
  if (holding()) {
    heldPoints_ = {};
    heldSegments_ = {};
    return;
  }
  if (!filesOpen_) return;
  // The buffered records behind the last commit go first, so that putting
  // its header back hands none of them on.
  appender_.restart(committed_.counts);
  cutBack(committed_.counts);
  if (!header_ || !(committedAny_ || start_ == Start::kAppend)) return;
  FailureCode f =
      database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) {
    f = database_.writeHeaders(header_->segmentCount, kPointHeaderCount, header_->lastPointRecord,
                               header_->title, header_->corners);
  }
  if (f.ok()) f = database_.syncFiles();
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the header of the last commit could not be put back: %s",
             indexPath_.c_str(), writeFailureText(f).c_str());
  }
}

bool SegdbWriteSession::removeFiles(const char* why) {
  FailureCode f =
      database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) f = database_.removeFiles();
  filesOpen_ = false;
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: nothing was committed (%s), and the files could not be removed: %s; the data "
             "base is left unfinished (its header says so)",
             indexPath_.c_str(), why, writeFailureText(f).c_str());
    return false;
  }
  CPLDebug("SEGDB", "%s: nothing was committed (%s): the files made are removed",
           indexPath_.c_str(), why);
  return true;
}

bool SegdbWriteSession::startTransaction() {
  if (savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: a transaction is open already",
             indexPath_.c_str());
    return false;
  }
  savepoint_ = Point{counts_, box_};
  transactionStarted_ = true;
  return true;
}

bool SegdbWriteSession::commitTransaction() {
  if (!savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return false;
  }
  savepoint_.reset();
  return commit();
}

bool SegdbWriteSession::rollbackTransaction() {
  if (!savepoint_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return false;
  }
  if (!stopped_) goBackTo(*savepoint_);
  savepoint_.reset();
  return true;
}

bool SegdbWriteSession::flush() {
  if (savepoint_) return !stopped_;
  // An append lets the files and the lock go, so that another program may
  // write the data base while the client keeps it open.
  if (start_ == Start::kAppend) return release(true);
  return !pending() ? !stopped_ : commit();
}

bool SegdbWriteSession::release(bool keep) {
  bool ok = !stopped_;
  if (!keep) {
    if (!stopped_) goBackTo(committed_);
    savepoint_.reset();
  } else {
    if (savepoint_ && !stopped_) goBackTo(*savepoint_);
    savepoint_.reset();
    if (pending()) ok = commit() && ok;
  }
  if (holding()) {
    heldPoints_ = {};
    heldSegments_ = {};
  }
  if (filesOpen_) {
    if (start_ == Start::kCreation && !committedAny_) {
      ok = removeFiles("its layer was deleted") && ok;
    } else if (FailureCode f = database_.closeDatabase(); f.failed()) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: closing the files failed: %s", indexPath_.c_str(),
               writeFailureText(f).c_str());
      ok = false;
    }
  }
  filesOpen_ = false;
  return ok;
}

bool SegdbWriteSession::close() {
  if (closed_) return true;
  closed_ = true;
  if (savepoint_) {
    CPLDebug("SEGDB", "%s: closed within a transaction: what it wrote is rolled back",
             indexPath_.c_str());
    if (!stopped_) goBackTo(*savepoint_);
    savepoint_.reset();
  }
  bool ok = !stopped_;
  if (pending()) ok = commit() && ok;
  if (filesOpen_ && start_ == Start::kCreation && !committedAny_) {
    return removeFiles(stopped_ ? "the files failed" : "nothing was written") && ok;
  }
  if (filesOpen_) {
    if (FailureCode f = database_.closeDatabase(); f.failed() && ok) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: closing the files failed: %s", indexPath_.c_str(),
               writeFailureText(f).c_str());
      ok = false;
    }
  }
  filesOpen_ = false;
  return ok;
}

}  // namespace talvik
