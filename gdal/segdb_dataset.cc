#include "gdal/segdb_dataset.h"

#include <optional>
#include <string>

#include "base/code_page_437.h"
#include "database/check/header_check.h"
#include "database/files/database_names.h"
#include "database/format/header_class.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_create.h"
#include "gdal/segdb_delete.h"
#include "gdal/segdb_metadata.h"
#include "gdal/segdb_names.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

ReadStatus systemFailure(int error, const std::string& file) {
  return ReadStatus::system(error, file);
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
    return failCoordinates(indexPath, ownCoordinateName(indexPath), ENOENT);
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
  OpenedReadable index = adoptVsiFile(indexHandle);
  if (index.error != 0) return fail(systemFailure(index.error, indexPath));
  VsiFileSystem files;
  OpenedReadable coordinates = files.openForReading(coordinatePath);
  if (coordinates.error != 0) return failCoordinates(indexPath, coordinatePath, coordinates.error);
  const ReadStatus status = SegmentReader::open(std::move(index.file), indexPath,
                                                std::move(coordinates.file), coordinatePath, reader);
  return status.ok() || fail(status);
}

// The header's findings, in the checker's words (headerFindings): when the
// segment count names no records nothing can be read, and its errors fail
// the open; otherwise each error is a warning, and what the files hold is
// read. The checker's warnings (records behind the counts, a data base
// without segments) leave the data base whole, and are not repeated here.
// False after an error; `complete` false when the data base is not whole.
bool checkCounts(const SegmentReader& reader, bool& complete) {
  const HeaderClass header = classifyHeader(reader.header(), reader.files());
  const bool readable = header.segments.sound();
  for (const Finding& finding : headerFindings(header, reader.files())) {
    if (finding.severity != Severity::kError) continue;
    CPLError(readable ? CE_Warning : CE_Failure, CPLE_AppDefined, "%s: %s",
             finding.place().c_str(), finding.text.c_str());
  }
  complete = header.complete();
  return readable;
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

int SegdbDataset::GetLayerCount() SEGDB_CONST_3_12 {
  if (deleted_) return replacement_ ? replacement_->GetLayerCount() : 0;
  return layer_ ? 1 : 0;  // 0 once closed
}

#if SEGDB_GDAL_3_12
const OGRLayer* SegdbDataset::GetLayer(int index) const {
#else
OGRLayer* SegdbDataset::GetLayer(int index) {
#endif
  if (deleted_) return replacement_ ? replacement_->GetLayer(index) : nullptr;
  return index == 0 ? layer_.get() : nullptr;
}

OGRLayer* SegdbDataset::GetLayerByName(const char* name) {
  if (deleted_) return replacement_ ? replacement_->GetLayerByName(name) : nullptr;
  // Appends go to the one layer, whatever name the client gives it.
  if (append_ != nullptr) return layer_.get();
  return GDALDataset::GetLayerByName(name);
}

int SegdbDataset::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  if (deleted_) return replacement_ ? replacement_->TestCapability(capability) : FALSE;
  return (EQUAL(capability, ODsCDeleteLayer) || EQUAL(capability, ODsCTransactions)) &&
         append_ != nullptr;
}

OGRErr SegdbDataset::DeleteLayer(int index) {
  return guarded("SEGDB: DeleteLayer", OGRErr{OGRERR_FAILURE}, [&]() -> OGRErr {
    if (append_ == nullptr) {
      CPLError(CE_Failure, CPLE_NotSupported,
               "%s: opened read-only; open it for update to replace its layer", GetDescription());
      return OGRERR_FAILURE;
    }
    if (deleted_ || index != 0) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s: there is no layer %d to delete",
               GetDescription(), index);
      return OGRERR_FAILURE;
    }
    // A transaction open on the data base (ogr2ogr -overwrite starts its
    // group before it deletes the layer) goes on in the new data base: what
    // it appended goes with the old one.
    const bool inTransaction = append_->inTransaction();
    if (inTransaction && append_->rollbackTransaction() != OGRERR_NONE) return OGRERR_FAILURE;
    // What was appended is made final before the files go (the append's
    // lock is let go with it).
    if (layer_->SyncToDisk() != OGRERR_NONE) return OGRERR_FAILURE;
    const std::string indexPath = GetDescription();
    if (!removeUnlessLocked({indexPath, coordinatePath_}, "SEGDB: " + indexPath)) {
      if (inTransaction) append_->startTransaction();
      return OGRERR_FAILURE;
    }
    layer_.reset();
    append_.reset();
    deleted_ = true;
    replacement_.reset(SegdbCreatedDataset::create(indexPath.c_str(), nullptr));
    if (replacement_ == nullptr) return OGRERR_FAILURE;
    if (inTransaction && replacement_->StartTransaction(FALSE) != OGRERR_NONE) {
      return OGRERR_FAILURE;
    }
    return OGRERR_NONE;
  });
}

OGRErr SegdbDataset::StartTransaction(int force) {
  if (deleted_) return replacement_ ? replacement_->StartTransaction(force) : OGRERR_FAILURE;
  if (append_ == nullptr) return GDALDataset::StartTransaction(force);
  return guarded("SEGDB: StartTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->startTransaction(); });
}

OGRErr SegdbDataset::CommitTransaction() {
  if (deleted_) return replacement_ ? replacement_->CommitTransaction() : OGRERR_FAILURE;
  if (append_ == nullptr) return GDALDataset::CommitTransaction();
  return guarded("SEGDB: CommitTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->commitTransaction(); });
}

OGRErr SegdbDataset::RollbackTransaction() {
  if (deleted_) return replacement_ ? replacement_->RollbackTransaction() : OGRERR_FAILURE;
  if (append_ == nullptr) return GDALDataset::RollbackTransaction();
  return guarded("SEGDB: RollbackTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return append_->rollbackTransaction(); });
}

bool SegdbDataset::finish() {
  if (deleted_) {
    // The data base made in the deleted one's place.
    if (replacement_ == nullptr) return false;
#if SEGDB_GDAL_3_7
    const bool closed = replacement_->Close() == CE_None;
#else
    const bool closed = true;  // the creation reports its own failure
#endif
    replacement_.reset();
    return closed;
  }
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
#if SEGDB_GDAL_3_13
CPLErr SegdbDataset::Close(GDALProgressFunc progress, void* progressData) {
#else
CPLErr SegdbDataset::Close() {
#endif
  CPLErr result = CE_None;
  if (nOpenFlags != OPEN_FLAGS_CLOSED) {
    if (!finish()) result = CE_Failure;
#if SEGDB_GDAL_3_13
    if (GDALDataset::Close(progress, progressData) != CE_None) result = CE_Failure;
#else
    if (GDALDataset::Close() != CE_None) result = CE_Failure;
#endif
  }
  return result;
}
#endif

#if SEGDB_GDAL_3_9
OGRLayer* SegdbDataset::ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                                     CSLConstList options) {
#else
OGRLayer* SegdbDataset::ICreateLayer(const char* name, SEGDB_CONST_3_8 OGRSpatialReference* crs,
                                     OGRwkbGeometryType type, char** options) {
#endif
  return guarded("SEGDB: CreateLayer", static_cast<OGRLayer*>(nullptr), [&]() -> OGRLayer* {
    if (deleted_) {
      if (replacement_ == nullptr) {
        CPLError(CE_Failure, CPLE_AppDefined,
                 "%s: the data base was deleted, and could not be made again (the error above "
                 "says why); layer %s is not created",
                 GetDescription(), name);
        return nullptr;
      }
#if SEGDB_GDAL_3_9
      return replacement_->CreateLayer(name, geometryField, options);
#else
      return replacement_->CreateLayer(name, crs, type, options);
#endif
    }
    if (append_ == nullptr) {
      CPLError(CE_Failure, CPLE_NotSupported,
               "%s: opened read-only; open it for update to append to its layer",
               GetDescription());
      return nullptr;
    }
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: %s holds one layer, and has it already: layer %s is not created; append to "
             "that layer (ogr2ogr -update -append; it answers to any layer name), or replace the "
             "data base (ogr2ogr -overwrite, or ogr2ogr -f SEGDB without -update)",
             GetDescription(), name);
    return nullptr;
  });
}

#if SEGDB_GDAL_3_7
CPLErr SegdbDataset::FlushCache(bool atClosing) {
  const CPLErr flushed = GDALDataset::FlushCache(atClosing);
  if (deleted_) return replacement_ ? replacement_->FlushCache(atClosing) : flushed;
  if (layer_ == nullptr) return flushed;  // closed
  return layer_->SyncToDisk() == OGRERR_NONE ? flushed : CE_Failure;
}
#else
void SegdbDataset::FlushCache(bool atClosing) {
  GDALDataset::FlushCache(atClosing);
  if (deleted_) {
    if (replacement_) replacement_->FlushCache(atClosing);
    return;
  }
  if (layer_ != nullptr) layer_->SyncToDisk();
}
#endif

char** SegdbDataset::GetFileList() {
  if (deleted_) return replacement_ ? replacement_->GetFileList() : nullptr;
  char** files = CSLAddString(nullptr, GetDescription());
  return CSLAddString(files, coordinatePath_.c_str());
}

}  // namespace talvik
