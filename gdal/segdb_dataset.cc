#include "gdal/segdb_dataset.h"

#include <optional>
#include <string>

#include "base/code_page_437.h"
#include "database/header_class.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_driver.h"
#include "gdal/segdb_metadata.h"
#include "gdal/segdb_names.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

// A count as the header stores it, for messages: "12", "4.5", "-1".
std::string countText(float value) { return CPLSPrintf("%.9g", static_cast<double>(value)); }

ReadStatus systemFailure(int error, const std::string& file) {
  ReadStatus status;
  status.kind = ReadStatus::Kind::kSystem;
  status.error = error;
  status.file = file;
  return status;
}

// The index file is a data base's but its coordinate file is missing or
// refused: the error names both, as GDAL's generic "unable to open" would not.
bool failCoordinates(const std::string& indexPath, const std::string& coordinatePath, int error) {
  CPLError(CE_Failure, CPLE_OpenFailed, "%s: its coordinate file %s cannot be opened: %s",
           indexPath.c_str(), coordinatePath.c_str(), VSIStrerror(error));
  return false;
}

bool fail(const ReadStatus& status) {
  CPLError(CE_Failure, status.kind == ReadStatus::Kind::kSystem ? CPLE_OpenFailed : CPLE_AppDefined,
           "%s", status.message().c_str());
  return false;
}

// Opens both files and the reader; false after an error.
bool openReader(GDALOpenInfo* openInfo, std::unique_ptr<SegmentReader>& reader) {
  const std::string indexPath = openInfo->pszFilename;
  const std::string coordinatePath = findCoordinateFile(openInfo);
  if (coordinatePath.empty()) {
    return failCoordinates(indexPath, coordinateFileCandidates(indexPath)[0], ENOENT);
  }
  // Only regular files are read, by their type: GDAL has opened the index
  // file already (it was ready to be read), the coordinate file is opened
  // only when it is one, so that a named pipe is never waited on.
  if (const int refusal = refusalOfVsiKind(indexPath); refusal != 0) {
    return fail(systemFailure(refusal, indexPath));
  }
  // The index file is already open: take GDAL's handle over.
  VSILFILE* indexHandle = openInfo->fpL;
  openInfo->fpL = nullptr;
  OpenedFile index = adoptVsiFile(indexHandle);
  if (index.error != 0) return fail(systemFailure(index.error, indexPath));
  VsiFileSystem files;
  OpenedFile coordinates = files.openForReading(coordinatePath);
  if (coordinates.error != 0) return failCoordinates(indexPath, coordinatePath, coordinates.error);
  const ReadStatus status = SegmentReader::open(std::move(index.file), indexPath,
                                                std::move(coordinates.file), coordinatePath, reader);
  return status.ok() || fail(status);
}

// What the header's counts say about the files (classifyHeader, as the
// checker decides it); false after an error, and `complete` false after a
// warning that the data base is not whole.
bool checkCounts(const SegmentReader& reader, bool& complete) {
  const HeaderClass header = classifyHeader(reader.header(), reader.files());
  const DatabaseFiles& files = reader.files();
  const char* index = files.indexName.c_str();
  if (!header.segments.sound()) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s record 1: segment count %s%s", index,
             countText(header.segments.stored).c_str(),
             header.segments.fault == CountFault::kBeyondExact ? kBeyondExactReason
                                                               : " is not a whole number from 0 up");
    return false;
  }
  complete = header.complete();
  if (header.provisional) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: provisional header (0 segments) in front of further records: the run that "
             "wrote it did not finish, or an empty data base was written over an older one",
             index);
  }
  if (header.indexShort) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s record 1: the header counts %s segments, the file holds %llu; only those are read",
             index, countText(header.segments.stored).c_str(),
             static_cast<unsigned long long>(header.readableSegments()));
  }
  if (!header.lastPoint.sound()) {
    const CountFault fault = header.lastPoint.fault;
    CPLError(CE_Warning, CPLE_AppDefined, "%s record 1: last point record %s%s", index,
             countText(header.lastPoint.stored).c_str(),
             fault == CountFault::kBeyondExact   ? kBeyondExactReason
             : fault == CountFault::kBelowHeader ? " is below 5"
                                                 : " is not a whole number");
  } else if (header.pointsWithoutSegments) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s record 1: the header counts 0 segments, yet names record %s as the last", index,
             countText(header.lastPoint.stored).c_str());
  }
  if (header.coordinatesShort) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: the header of %s names record %s as the last, the file holds %llu records",
             files.coordinateName.c_str(), index, countText(header.lastPoint.stored).c_str(),
             static_cast<unsigned long long>(header.coordinateRecords));
  }
  return true;
}

// TITLE and COMPLETE, on the data set and on its layer (where clients such
// as QGIS show a layer's metadata).
void describe(GDALMajorObject& object, const std::string& title, bool complete) {
  object.SetMetadataItem("TITLE", title.c_str());
  object.SetMetadataItem("COMPLETE", complete ? "YES" : "NO");
}

}  // namespace

GDALDataset* SegdbDataset::open(GDALOpenInfo* openInfo) {
  std::optional<OGRSpatialReference> srs;
  if (!openOptionSrs(openInfo->papszOpenOptions, srs)) return nullptr;
  std::unique_ptr<SegmentReader> reader;
  bool complete = false;
  if (!openReader(openInfo, reader) || !checkCounts(*reader, complete)) return nullptr;

  const std::string title = fieldTextAsUtf8(reader->header().title);
  const DatabaseHeader header = reader->header();
  std::string coordinatePath = reader->files().coordinateName;
  auto layer = std::make_unique<SegdbLayer>(CPLGetBasename(openInfo->pszFilename), std::move(reader));
  if (srs) layer->assumeSpatialReference(*srs);
  describe(*layer, title, complete);
  // GDAL's names for a layer's title and abstract (GeoPackage's), which
  // clients such as QGIS show as the layer's own.
  if (!title.empty()) layer->SetMetadataItem("IDENTIFIER", title.c_str());
  layer->SetMetadataItem("DESCRIPTION",
                         complete ? "Segment data base, complete"
                                  : "Segment data base, not complete: the warnings given when it "
                                    "was opened say why");
  std::unique_ptr<SegdbAppend> append;
  if (openInfo->eAccess == GA_Update) {
    // Appending needs the files as their header counts them.
    if (!complete) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not opened for update: the data base is not complete (the warnings above say "
               "why); talvik-db check tells more",
               openInfo->pszFilename);
      return nullptr;
    }
    append = std::make_unique<SegdbAppend>(openInfo->pszFilename, coordinatePath, header,
                                           srs ? &*srs : nullptr);
    layer->appendThrough(append.get());
  }
  std::unique_ptr<SegdbDataset> dataset(
      new SegdbDataset(std::move(layer), std::move(coordinatePath)));
  dataset->append_ = std::move(append);
  if (dataset->append_) dataset->eAccess = GA_Update;
  dataset->SetDescription(openInfo->pszFilename);
  describe(*dataset, title, complete);
  return dataset.release();
}

#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0)
const OGRLayer* SegdbDataset::GetLayer(int index) const {
#else
OGRLayer* SegdbDataset::GetLayer(int index) {
#endif
  return index == 0 ? layer_.get() : nullptr;
}

int SegdbDataset::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  return (EQUAL(capability, ODsCCreateLayer) || EQUAL(capability, ODsCTransactions)) &&
         append_ != nullptr;
}

OGRErr SegdbDataset::StartTransaction(int force) {
  if (append_ == nullptr) return GDALDataset::StartTransaction(force);
  return guarded("SEGDB: StartTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->startTransaction(); });
}

OGRErr SegdbDataset::CommitTransaction() {
  if (append_ == nullptr) return GDALDataset::CommitTransaction();
  return guarded("SEGDB: CommitTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->commitTransaction(); });
}

OGRErr SegdbDataset::RollbackTransaction() {
  if (append_ == nullptr) return GDALDataset::RollbackTransaction();
  return guarded("SEGDB: RollbackTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->rollbackTransaction(); });
}

bool SegdbDataset::finish() {
  if (append_ == nullptr) return true;
  return guarded("SEGDB: closing the data base", false, [&] {
    layer_.reset();
    const bool finished = append_->finish();
    append_.reset();
    return finished;
  });
}

SegdbDataset::~SegdbDataset() {
#if SEGDB_GDAL_3_7
  SegdbDataset::Close();
#else
  finish();
#endif
}

#if SEGDB_GDAL_3_7
CPLErr SegdbDataset::Close() {
  CPLErr result = CE_None;
  if (nOpenFlags != OPEN_FLAGS_CLOSED) {
    if (!finish()) result = CE_Failure;
    if (GDALDataset::Close() != CE_None) result = CE_Failure;
  }
  return result;
}
#endif

#if SEGDB_GDAL_3_9
OGRLayer* SegdbDataset::ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                                     CSLConstList options) {
  const OGRSpatialReference* crs = geometryField ? geometryField->GetSpatialRef() : nullptr;
  const OGRwkbGeometryType type = geometryField ? geometryField->GetType() : wkbNone;
#else
OGRLayer* SegdbDataset::ICreateLayer(const char* name, OGRSpatialReference* crs,
                                     OGRwkbGeometryType type, char** options) {
#endif
  return guarded("SEGDB: CreateLayer", static_cast<OGRLayer*>(nullptr), [&]() -> OGRLayer* {
    if (append_ == nullptr) {
      CPLError(CE_Failure, CPLE_NotSupported,
               "%s: opened read-only; open it for update to append a layer", GetDescription());
      return nullptr;
    }
    return append_->createLayer(name, crs, type, options);
  });
}

#if SEGDB_GDAL_3_7
CPLErr SegdbDataset::FlushCache(bool atClosing) {
  const CPLErr flushed = GDALDataset::FlushCache(atClosing);
  if (layer_ == nullptr) return flushed;  // closed
  return layer_->SyncToDisk() == OGRERR_NONE ? flushed : CE_Failure;
}
#else
void SegdbDataset::FlushCache(bool atClosing) {
  GDALDataset::FlushCache(atClosing);
  if (layer_ != nullptr) layer_->SyncToDisk();
}
#endif

char** SegdbDataset::GetFileList() {
  char** files = CSLAddString(nullptr, GetDescription());
  return CSLAddString(files, coordinatePath_.c_str());
}

}  // namespace talvik
