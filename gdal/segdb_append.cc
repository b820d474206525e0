#include "gdal/segdb_append.h"

#include <cpl_string.h>

#include <utility>

#include "database/segment_writing.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_failure_text.h"

namespace talvik {
namespace {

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

}  // namespace

SegdbAppend::SegdbAppend(std::string indexPath, std::string coordinatePath,
                         const DatabaseHeader& header, const OGRSpatialReference* databaseCrs)
    : indexPath_(std::move(indexPath)),
      coordinatePath_(std::move(coordinatePath)),
      header_(header),
      start_{header.segmentCount, header.lastPointRecord} {
  if (databaseCrs != nullptr) databaseCrs_ = *databaseCrs;
}

SegdbAppend::~SegdbAppend() {
  guarded("SEGDB: closing the data base", 0, [&] {
    finish();
    return 0;
  });
}

bool SegdbAppend::makeLayer(const char* name, const OGRSpatialReference* crs,
                            OGRwkbGeometryType type, ValueRules rules) {
  auto layer = std::make_unique<SegdbWriterLayer>(
      name, type, crs, std::move(rules), database_, start_, indexPath_,
      databaseCrs_ ? &*databaseCrs_ : nullptr);
  if (!layer->prepareTransformation()) return false;
  layer->beforeFirstWrite([this] { return begin(); });
  layer_ = std::move(layer);
  return true;
}

OGRLayer* SegdbAppend::createLayer(const char* name, const OGRSpatialReference* crs,
                                   OGRwkbGeometryType type, CSLConstList options) {
  if (!layerTypeWritable(name, type)) return nullptr;
  if (layer_ != nullptr) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: %s: one layer is appended at a time; layer %s is not", indexPath_.c_str(),
             name);
    return nullptr;
  }
  ValueRules rules;
  if (!valueRulesFromOptions(options, rules)) return nullptr;
  if (!makeLayer(name, crs, type, std::move(rules))) return nullptr;
  return layer_.get();
}

OGRErr SegdbAppend::appendFeature(OGRFeature* feature, const OGRFeatureDefn& fields,
                                  const OGRSpatialReference* crs) {
  if (layer_ == nullptr) {
    if (!makeLayer(fields.GetName(), crs, wkbLineString, ValueRules{})) return OGRERR_FAILURE;
    layer_->takeFields(fields);
  }
  return layer_->CreateFeature(feature);
}

bool SegdbAppend::readHeader(DatabaseHeader& header) {
  std::unique_ptr<SegmentReader> reader;
  OpenedFile index = files_.openForReading(indexPath_);
  OpenedFile coordinates = files_.openForReading(coordinatePath_);
  if (index.error != 0 || coordinates.error != 0 ||
      !SegmentReader::open(std::move(index.file), indexPath_, std::move(coordinates.file),
                           coordinatePath_, reader)
           .ok()) {
    return false;
  }
  header = reader->header();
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
  // commit wrote).
  DatabaseHeader now;
  const bool unchanged = readHeader(now) && sameHeader(now, header_);
  if (!unchanged) {
    failed_ = true;
    database_.closeDatabase();
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: the data base changed since it was opened; nothing is appended",
             indexPath_.c_str());
    return false;
  }
  begun_ = true;
  if (FailureCode f = writeProvisionalHeader(database_, header_.title, header_.corners);
      f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the header cannot be written: %s", indexPath_.c_str(),
             failureTextWithNumber(f).c_str());
    restoreHeader();
    return false;
  }
  return true;
}

void SegdbAppend::restoreHeader() {
  // A full medium closes the file it refused: open both again (the header
  // records lie within the files).
  FailureCode f = database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) f = database_.writeHeaders(header_.segmentCount, header_.pointHeaderCount,
                                         header_.lastPointRecord, header_.title, header_.corners);
  if (f.ok()) f = database_.syncFiles();
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the old header could not be put back either: %s; the header stays provisional",
             indexPath_.c_str(), failureTextWithNumber(f).c_str());
  } else {
    CPLError(CE_Failure, CPLE_AppDefined,
             "%s: nothing was appended: the old header is back, the data base as it was",
             indexPath_.c_str());
  }
}

void SegdbAppend::finish() {
  if (finished_) return;
  finished_ = true;
  if (layer_ != nullptr) layer_->reportSkipped();
  endRound();
}

bool SegdbAppend::endRound() {
  if (!begun_) return false;
  begun_ = false;
  bool final = false;
  if (layer_->broken()) {
    restoreHeader();
  } else {
    WrittenBox box;
    if (header_.segmentCount > 0) box = WrittenBox::ofCorners(header_.corners);
    box.merge(layer_->box());
    const FailureCode f =
        writeFinalHeader(database_, layer_->counts(), header_.title, box.corners());
    if (f.failed()) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: finishing the append failed: %s",
               indexPath_.c_str(), failureTextWithNumber(f).c_str());
      restoreHeader();
    } else {
      final = true;
    }
  }
  database_.closeDatabase();
  return final;
}

SegdbAppend::Commit SegdbAppend::commit() {
  if (finished_ || !begun_) return Commit::kNothing;
  bool final = endRound();
  if (final && !readHeader(header_)) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the header just written cannot be read back",
             indexPath_.c_str());
    final = false;
  }
  // The next feature begins a new round, or is refused after a failure
  // (the header no longer counts what the layer has written).
  failed_ = !final;
  layer_->beforeFirstWrite([this] { return begin(); });
  return final ? Commit::kFinal : Commit::kFailed;
}

}  // namespace talvik
