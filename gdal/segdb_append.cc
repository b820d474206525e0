/*
 * Adds segments behind the last record the header counts, then makes them part of the data base by
 * rewriting that header. Features pass through one SegdbWriterLayer, whose first write calls
 * begin(): it locks both files, compares the header with header_ and notes the file lengths.
 * commit(), commitTransaction() and finish() all publish through commitWritten(), while a rollback
 * moves the layer's counts back and cuts the files behind them. commit() also closes the files, so
 * the next write has to pass begin() again. Once failed_ is set it stays set.
 */
#include "gdal/segdb_append.h"

#include <cpl_string.h>

#include <algorithm>
#include <utility>

#include "database/format/records.h"
#include "database/segments/segment_writing.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_failure_text.h"

namespace talvik {
namespace {

// Corners are compared exactly, so header_ must hold them as the file gives them back, not as they
// were computed; commit() reads the header again for this.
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

bool sameCounts(const SegmentCounts& a, const SegmentCounts& b) {
  return a.segmentCount == b.segmentCount && a.lastPointRecord == b.lastPointRecord;
}

// The lengths of both files that hold the records `counts` names.
std::uint64_t indexBytesOf(const SegmentCounts& counts) {
  // One record more than the segments, for the header: 3 segments take 4 index records. Widened
  // first, so that neither step overflows a narrower count.
  return (static_cast<std::uint64_t>(counts.segmentCount) + 1) * kIndexRecordLength;
}
std::uint64_t coordinateBytesOf(const SegmentCounts& counts) {
  // No record is added here: the last record's number is already the count, so 10 means ten
  // records.
  return static_cast<std::uint64_t>(counts.lastPointRecord) * kCoordinateRecordLength;
}

}  // namespace

SegdbAppend::SegdbAppend(std::string indexPath, std::string coordinatePath,
                         const DatabaseHeader& header, const OGRSpatialReference* databaseCrs,
                         FileSystem* files)
    : indexPath_(std::move(indexPath)),
      coordinatePath_(std::move(coordinatePath)),
      header_(header),
      start_{header.segmentCount, header.lastPointRecord},
      committed_(start_),
      committedLayer_{start_, {}, 0},
      ownedFiles_(files == nullptr ? std::make_unique<VsiFileSystem>() : nullptr),
      files_(files == nullptr ? *ownedFiles_ : *files) {
  if (databaseCrs != nullptr) databaseCrs_ = *databaseCrs;
  // An empty data base leaves openBox_ unset, so its first corners come from the appended segments
  // alone.
  if (header_.segmentCount > 0) openBox_ = boxOfCorners(header_.corners);
}

SegdbAppend::~SegdbAppend() {
  // finish() can allocate and throw, which a destructor must not let out. After an explicit
  // finish() this second call does nothing.
  guarded("SEGDB: closing the data base", 0, [&] {
    finish();
    return 0;
  });
}

bool SegdbAppend::makeLayer(const char* name, const OGRSpatialReference* crs,
                            OGRwkbGeometryType type, ValueRules rules) {
  // start_ still matches the files here, since nothing can be committed before a layer exists.
  auto layer = std::make_unique<SegdbWriterLayer>(
      name, type, crs, std::move(rules), database_, start_, indexPath_,
      databaseCrs_ ? &*databaseCrs_ : nullptr);
  // layer_ is assigned only after this succeeds, so a failure leaves it null and the next feature
  // tries again.
  if (!layer->prepareTransformation()) return false;
  layer->beforeFirstWrite([this] { return begin(); });
  layer->transactionsThrough(this);
  layer_ = std::move(layer);
  return true;
}

OGRErr SegdbAppend::appendFeature(OGRFeature* feature, const OGRFeatureDefn& fields,
                                  const OGRSpatialReference* crs) {
  // Only the first feature's `fields` and `crs` shape the layer; those passed with later features
  // are not looked at.
  if (layer_ == nullptr) {
    if (!makeLayer(fields.GetName(), crs, wkbLineString, ValueRules{})) return OGRERR_FAILURE;
    layer_->takeFields(fields);
  }
  return layer_->CreateFeature(feature);
}

bool SegdbAppend::readHeader(DatabaseHeader& header, DatabaseFiles* files) {
  std::unique_ptr<SegmentReader> reader;
  // Read through files_, not buffered_, so bytes still held in the buffer would not be seen. Both
  // callers read when nothing is pending: before the first write, or after the close.
  OpenedReadable index = files_.openForReading(indexPath_);
  OpenedReadable coordinates = files_.openForReading(coordinatePath_);
  if (index.error != 0 || coordinates.error != 0 ||
      !SegmentReader::open(std::move(index.file), indexPath_, std::move(coordinates.file),
                           coordinatePath_, reader)
           .ok()) {
    return false;
  }
  header = reader->header();
  if (files != nullptr) *files = reader->files();
  return true;
}

bool SegdbAppend::begin() {
  if (failed_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no more segments are appended after the failure",
             indexPath_.c_str());
    return false;
  }
  if (FailureCode f = database_.openFiles(indexPath_, coordinatePath_); f.failed()) {
    failed_ = true;
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: the data base cannot be written: %s",
             indexPath_.c_str(),
             openFailureText(f, files_, indexPath_, coordinatePath_).c_str());
    return false;
  }
  // Under the lock: the header is still the one the open read (or the last
  // commit wrote), and the files are as long as they are now.
  DatabaseHeader now;
  DatabaseFiles lengths;
  // This matters again after commit() has let the lock go. If this object left 10 segments and
  // another program has since made them 12, writing on from 11 would overwrite that program's
  // segments.
  const bool unchanged = readHeader(now, &lengths) && sameHeader(now, header_);
  if (!unchanged) {
    failed_ = true;
    database_.closeDatabase();
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: the data base changed since it was opened; nothing is appended",
             indexPath_.c_str());
    return false;
  }
  indexBytes_ = lengths.indexBytes;
  coordinateBytes_ = lengths.coordinateBytes;
  begun_ = true;
  return true;
}

void SegdbAppend::cutBack(const SegmentCounts& keep) {
  if (!begun_) return;
  // A full medium closes the file it refused: open both again.
  FailureCode f = database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) {
    // The longer length wins. With 10 segments counted (11 records) but 20 index records present
    // at the lock, going back to 10 segments cuts to 20 records, not 11.
    f = database_.cutFiles(std::max(indexBytes_, indexBytesOf(keep)),
                           std::max(coordinateBytes_, coordinateBytesOf(keep)));
  }
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the files could not be cut back to the last commit: %s; the data base is "
             "complete, with a stale tail that the next append writes over",
             indexPath_.c_str(), failureTextWithNumber(f).c_str());
  }
}

void SegdbAppend::restoreHeader() {
  FailureCode f = database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) f = database_.writeHeaders(header_.segmentCount, header_.pointHeaderCount,
                                         header_.lastPointRecord, header_.title, header_.corners);
  // Synced before the caller cuts the files, so that the header on the medium does not count
  // records already cut off.
  if (f.ok()) f = database_.syncFiles();
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the header of the last commit could not be put back: %s",
             indexPath_.c_str(), failureTextWithNumber(f).c_str());
  }
}

void SegdbAppend::goBackTo(const SegdbWriterLayer::Written& written) {
  // Without a layer nothing was appended, so there is nothing to undo.
  if (layer_ == nullptr) return;
  layer_->goBackTo(written);
  cutBack(written.counts);
}

bool SegdbAppend::commitWritten() {
  // With nothing begun there is nothing to write, which is a success unless an earlier begin()
  // failed.
  if (!begun_ || layer_ == nullptr) return !failed_;
  if (layer_->broken()) {
    // The failure has been reported: back to the last commit.
    layer_->goBackTo(committedLayer_);
    cutBack(committed_);
    return false;
  }
  if (sameCounts(layer_->counts(), committed_)) return true;
  // Starts from the box at the open, not from the last committed corners, so the layer's box must
  // cover all it has appended since then, earlier commits included.
  std::optional<GeoBox> box = openBox_;
  if (layer_->box()) mergeBox(box, *layer_->box());
  const CornerTable corners = cornersOf(box);
  if (database_.confirmLocks().failed()) {
    failed_ = true;
    // No restoreHeader() or cutBack() on this path: both may open the files by path, and those
    // names may now belong to another program's files.
    layer_->stopWriting();
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the files were removed or replaced by another program while they were "
             "written; nothing is appended",
             indexPath_.c_str());
    return false;
  }
  if (FailureCode f = commitSegments(database_, layer_->counts(), header_.title, corners);
      f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the append could not be committed: %s; the data base is as the last commit "
             "left it",
             indexPath_.c_str(), failureTextWithNumber(f).c_str());
    failed_ = true;
    // header_ still describes the last commit, because it is updated only after commitSegments()
    // succeeds. The header goes back before the records behind it are cut.
    restoreHeader();
    layer_->goBackTo(committedLayer_);
    cutBack(committed_);
    layer_->stopWriting();
    return false;
  }
  committed_ = layer_->counts();
  committedLayer_ = layer_->written();
  // Also set by commitTransaction(), so a later commit() answers kFinal even if it has nothing new
  // to write itself.
  unreadCommit_ = true;
  header_.segmentCount = committed_.segmentCount;
  header_.lastPointRecord = committed_.lastPointRecord;
  header_.corners = corners;
  indexBytes_ = std::max(indexBytes_, indexBytesOf(committed_));
  coordinateBytes_ = std::max(coordinateBytes_, coordinateBytesOf(committed_));
  return true;
}

bool SegdbAppend::finish() {
  if (finished_) return !failed_;
  // Set before the work, so that a second call, such as the destructor's, does not repeat it even
  // if this one throws.
  finished_ = true;
  if (transaction_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: closed within a transaction: what it appended is rolled back",
             indexPath_.c_str());
    // Must come before commitWritten(), which would otherwise publish the open transaction's
    // segments.
    goBackTo(*transaction_);
    transaction_.reset();
  }
  if (layer_ != nullptr) layer_->reportSkipped();
  bool ok = commitWritten();
  // commitWritten() does not look at the layer when nothing is begun, so a broken layer is caught
  // here.
  if (layer_ != nullptr && layer_->broken()) ok = false;
  if (begun_) {
    const FailureCode closed = database_.closeDatabase();
    if (closed.failed() && ok) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: closing the files failed: %s", indexPath_.c_str(),
               failureTextWithNumber(closed).c_str());
      ok = false;
    }
  }
  begun_ = false;
  return ok && !failed_;
}

SegdbAppend::Commit SegdbAppend::commit() {
  if (finished_ || transaction_) return Commit::kNothing;
  if (!begun_) return std::exchange(unreadCommit_, false) ? Commit::kFinal : Commit::kNothing;
  bool final = commitWritten();
  const bool wrote = std::exchange(unreadCommit_, false);
  // Closed before the read back, which opens the files by path for itself; this also ends the
  // lock.
  database_.closeDatabase();
  begun_ = false;
  if (final && wrote && !readHeader(header_)) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the header just written cannot be read back",
             indexPath_.c_str());
    final = false;
  }
  // The next feature begins a new round, or is refused after a failure
  // (the header no longer counts what the layer has written).
  failed_ = failed_ || !final;
  if (layer_ != nullptr) layer_->beforeFirstWrite([this] { return begin(); });
  if (!final) return Commit::kFailed;
  return wrote ? Commit::kFinal : Commit::kNothing;
}

OGRErr SegdbAppend::startTransaction() {
  if (transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: a transaction is open already",
             indexPath_.c_str());
    return OGRERR_FAILURE;
  }
  // Segments appended before this point but not yet committed are part of the saved state: after 5
  // of them and 3 more inside, a rollback drops only the 3. Without a layer, committedLayer_ is
  // the state a new one starts from.
  transaction_ = layer_ != nullptr ? layer_->written() : committedLayer_;
  return OGRERR_NONE;
}

OGRErr SegdbAppend::commitTransaction() {
  if (!transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return OGRERR_FAILURE;
  }
  // Ended before the commit is tried, so after a failed commit there is no transaction left to
  // roll back.
  transaction_.reset();
  return commitWritten() ? OGRERR_NONE : OGRERR_FAILURE;
}

OGRErr SegdbAppend::rollbackTransaction() {
  if (!transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return OGRERR_FAILURE;
  }
  // The files stay open and locked; segments kept from before the transaction wait for the next
  // commit.
  goBackTo(*transaction_);
  transaction_.reset();
  return OGRERR_NONE;
}

}  // namespace talvik
