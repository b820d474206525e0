#include "gdal/segdb_dataset.h"

#include <cpl_string.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "base/code_page_437.h"
#include "database/check/header_check.h"
#include "database/files/database_names.h"
#include "database/format/file_name.h"
#include "database/format/header_class.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_metadata.h"
#include "gdal/segdb_names.h"
#include "gdal/segdb_title.h"
#include "gdal/segdb_write_session.h"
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



// A warning for a name that the data base's MS-DOS-era readers cannot open:
// one in lower case, or one that talvik's own name rules refuse (a base
// name of more than 8 characters, a character such readers refuse).
void warnOfForeignName(const std::string& indexPath) {
  const std::string name = CPLGetFilename(indexPath.c_str());
  const bool lowerCase = name != CPLString(name).toupper();
  if (!lowerCase && checkFileName(name).ok()) return;
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: %s names a data base that MS-DOS-era programs cannot open: they need a "
           "name of at most 8 characters, in upper case, before .NDX",
           indexPath.c_str());
}

constexpr const char* kCreationOptions =
    "<CreationOptionList>"
    "  <Option name='TITLE' type='string' description='The title record: 16 characters of code "
    "page 437, cut or blank-padded (default: the layer name)'/>"
    "</CreationOptionList>";

constexpr const char* kLayerCreationOptions =
    "<LayerCreationOptionList>"
    "  <Option name='CODE_FIELD' type='string' default='code' description='The field that "
    "gives each segment its code (a numeric or text field named code in any letter case; "
    "else 0)'/>"
    "  <Option name='CODE' type='float' description='One segment code for every segment'/>"
    "  <Option name='AUX1_FIELD' type='string' default='aux1' description='The field that "
    "gives the first aux value (a numeric or text field named aux1 in any letter case; else "
    "0)'/>"
    "  <Option name='AUX1' type='float' description='One first aux value for every segment'/>"
    "  <Option name='AUX2_FIELD' type='string' default='aux2' description='The field that "
    "gives the second aux value (a numeric or text field named aux2 in any letter case; else "
    "0)'/>"
    "  <Option name='AUX2' type='float' description='One second aux value for every segment'/>"
    "</LayerCreationOptionList>";


// Whether files under `path` can be written at any position: GDAL's answer,
// and never for its streams and archives, whose handlers take any open for
// writing but write only in order (or only what they are handed at the close).
bool writableAtRandomPositions(const char* path) {
  for (const char* stream : {"/vsistdout/", "/vsistdout_redirect/", "/vsizip/", "/vsitar/",
                             "/vsigzip/", "/vsi7z/", "/vsicurl/"}) {
    if (STARTS_WITH_CI(path, stream)) return false;
  }
  return VSISupportsRandomWrite(path, FALSE);
}

// Whether another open holds the writer's lock on `path`.
bool lockedByAnother(FileSystem& files, const std::string& path) {
  const OpenedWritable opened = files.open(path, OpenAccess::kReadOnly);
  return opened.error == 0 && opened.file->testLock() == EWOULDBLOCK;
}

// The title record's bytes for a layer named `name`; empty after a
// CE_Failure error.
std::string titleOfLayer(const char* name) {
  const TitleEncoding encoded = encodeTitle(name);
  if (!encoded.ok()) {
    CPLError(CE_Failure, CPLE_IllegalArg,
             "SEGDB: the layer name %s as the title: %s; give one with -dsco TITLE=", name,
             encoded.refusal.c_str());
    return {};
  }
  warnOfCutTitle("the layer name", name, encoded);
  return encoded.bytes;
}

}  // namespace

void describeSegdbCreation(GDALDriver& driver) {
  driver.SetMetadataItem(GDAL_DCAP_CREATE, "YES");
  driver.SetMetadataItem(GDAL_DCAP_CREATE_LAYER, "YES");
  // No curves, Z or M: the files hold two-dimensional lines. GDAL makes
  // curves lines and drops M before a feature reaches the layer; the layer
  // drops Z, with a warning.
  driver.SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, kCreationOptions);
  driver.SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, kLayerCreationOptions);
}

SegdbDataset::SegdbDataset(Mode mode, std::unique_ptr<FileSystem> ownedFiles, FileSystem& files)
    : mode_(mode), ownedFiles_(std::move(ownedFiles)), files_(files) {}

GDALDataset* SegdbDataset::open(GDALOpenInfo* openInfo) {
  std::optional<OGRSpatialReference> srs;
  if (!openOptionSrs(openInfo->papszOpenOptions, srs)) return nullptr;
  std::unique_ptr<SegmentReader> reader;
  bool complete = false;
  if (!openReader(openInfo, reader) || !checkCounts(*reader, complete)) return nullptr;

  const std::string title = fieldTextAsUtf8(reader->header().title);
  const DatabaseHeader header = reader->header();
  const std::string indexPath = openInfo->pszFilename;
  std::string coordinatePath = reader->files().coordinateName;
  const bool update = openInfo->eAccess == GA_Update;
  auto owned = std::make_unique<VsiFileSystem>();
  FileSystem& files = *owned;
  if (update && !complete) {
    // A writer's lock says why the header is not final.
    if (lockedByAnother(files, indexPath) || lockedByAnother(files, coordinatePath)) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not opened for update: another program (talvik, or a GIS program through "
               "this driver) is writing the data base; nothing was changed",
               indexPath.c_str());
    } else {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not opened for update: the data base is not complete (the warnings above "
               "say why); talvik-db check tells more",
               indexPath.c_str());
    }
    return nullptr;
  }
  auto layer = std::make_unique<SegdbLayer>(CPLGetBasename(indexPath.c_str()), std::move(reader));
  if (srs) layer->assumeSpatialReference(*srs);
  describe(*layer, title, complete);
  // GDAL's names for a layer's title and abstract (GeoPackage's), which
  // clients such as QGIS show as the layer's own.
  if (!title.empty()) layer->SetMetadataItem("IDENTIFIER", title.c_str());
  layer->SetMetadataItem("DESCRIPTION",
                         complete ? "Segment data base, complete"
                                  : "Segment data base, not complete: the warnings given when it "
                                    "was opened say why");
  if (update) {
    auto session = std::make_unique<SegdbWriteSession>(SegdbWriteSession::Start::kAppend,
                                                       indexPath, coordinatePath, header.title,
                                                       files, &header);
    if (!layer->makeWritable(std::move(session), wkbLineString, nullptr, ValueRules{})) {
      return nullptr;
    }
  }
  std::unique_ptr<SegdbDataset> dataset(
      new SegdbDataset(update ? Mode::kUpdate : Mode::kRead, std::move(owned), files));
  dataset->indexPath_ = indexPath;
  dataset->coordinatePath_ = std::move(coordinatePath);
  dataset->layer_ = std::move(layer);
  dataset->state_ = LayerState::kPresent;
  if (update) dataset->eAccess = GA_Update;
  dataset->SetDescription(openInfo->pszFilename);
  describe(*dataset, title, complete);
  return dataset.release();
}

GDALDataset* SegdbDataset::create(const char* indexPath, CSLConstList options) {
  auto owned = std::make_unique<VsiFileSystem>();
  FileSystem& files = *owned;
  return createOver(indexPath, options, std::move(owned), files);
}

GDALDataset* SegdbDataset::create(const char* indexPath, CSLConstList options,
                                  FileSystem& files) {
  return createOver(indexPath, options, nullptr, files);
}

GDALDataset* SegdbDataset::createOver(const char* indexPath, CSLConstList options,
                                      std::unique_ptr<FileSystem> ownedFiles, FileSystem& files) {
  return guarded("SEGDB: Create", static_cast<GDALDataset*>(nullptr), [&]() -> GDALDataset* {
    std::unique_ptr<SegdbDataset> dataset(
        new SegdbDataset(Mode::kCreate, std::move(ownedFiles), files));
    if (!dataset->checkCreation(indexPath, options)) return nullptr;
    return dataset.release();
  });
}

bool SegdbDataset::checkCreation(const char* indexPath, CSLConstList options) {
  finished_ = true;  // nothing to finish unless the creation may go on
  if (!hasIndexExtension(indexPath)) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "SEGDB: %s: a segment data base is named by its index file, NAME.NDX", indexPath);
    return false;
  }
  indexPath_ = indexPath;
  coordinatePath_ = ownCoordinateName(indexPath_);
  if (const char* title = CSLFetchNameValue(options, "TITLE"); title != nullptr) {
    const TitleEncoding encoded = encodeTitle(title);
    if (!encoded.ok()) {
      CPLError(CE_Failure, CPLE_IllegalArg, "SEGDB: TITLE=%s: %s", title, encoded.refusal.c_str());
      return false;
    }
    warnOfCutTitle("TITLE", title, encoded);
    title_ = encoded.bytes;
  }
  if (const Status refused = WriteSession::checkCreation(files_, indexPath_); refused.failed()) {
    const std::string& file = refused.file().empty() ? indexPath_ : refused.file();
    if (refused.code() == failures::kFileAlreadyExists) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "SEGDB: %s exists already; remove the data base first, or add to it with "
               "-update -append",
               file.c_str());
    } else if (refused.code() == failures::kPermissionDenied) {
      CPLError(CE_Failure, CPLE_AppDefined, "SEGDB: %s: not created: %s; nothing was changed",
               indexPath_.c_str(), writeFailureText(refused).c_str());
    } else {
      CPLError(CE_Failure, CPLE_OpenFailed, "SEGDB: %s cannot be created: %s", file.c_str(),
               writeFailureText(refused, false).c_str());
    }
    return false;
  }
  if (!writableAtRandomPositions(indexPath)) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: %s cannot be created there: a segment data base is written at random "
             "positions (its header last), which this target does not allow; write it to a "
             "file system and copy it afterwards",
             indexPath);
    return false;
  }
  warnOfForeignName(indexPath_);
  SetDescription(indexPath);
  eAccess = GA_Update;
  finished_ = false;
  return true;
}

SegdbDataset::~SegdbDataset() {
#if SEGDB_GDAL_3_7
  SegdbDataset::Close();
#else
  guarded("SEGDB: closing the data base", false, [&] { return finish(); });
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
    if (!guarded("SEGDB: closing the data base", false, [&] { return finish(); })) {
      result = CE_Failure;
    }
#if SEGDB_GDAL_3_13
    if (GDALDataset::Close(progress, progressData) != CE_None) result = CE_Failure;
#else
    if (GDALDataset::Close() != CE_None) result = CE_Failure;
#endif
  }
  return result;
}
#endif

bool SegdbDataset::finish() {
  if (finished_) return true;
  finished_ = true;
  if (inTransaction_) {
    CPLDebug("SEGDB", "%s: closed within a transaction: what it wrote is rolled back",
             indexPath_.c_str());
    rollbackTransaction();
  }
  bool ok = true;
  switch (state_) {
    case LayerState::kRefused:
      break;
    case LayerState::kNone: {
      if (mode_ != Mode::kCreate) break;
      // No layer, and nothing refused: an empty data base, titled after its name.
      if (title_.empty()) title_ = encodeTitle(CPLGetBasename(indexPath_.c_str())).bytes;
      SegdbWriteSession session(SegdbWriteSession::Start::kCreation, indexPath_, coordinatePath_,
                                title_, files_);
      ok = session.begin() && session.close();
      break;
    }
    case LayerState::kPresent:
      if (SegdbWriteSession* session = layer_->session(); session != nullptr) {
        ok = session->close();
      }
      break;
    case LayerState::kDeleted:
      // No new layer: the data base goes, as the delete of GDAL's drivers does.
      ok = deletedLayer_->session()->erase();
      break;
  }
  layer_.reset();
  deletedReplacement_.reset();
  deletedLayer_.reset();
  return ok;
}

int SegdbDataset::GetLayerCount() SEGDB_CONST_3_12 {
  return state_ == LayerState::kPresent && !finished_ ? 1 : 0;
}

#if SEGDB_GDAL_3_12
const OGRLayer* SegdbDataset::GetLayer(int index) const {
#else
OGRLayer* SegdbDataset::GetLayer(int index) {
#endif
  return index == 0 && state_ == LayerState::kPresent ? layer_.get() : nullptr;
}

OGRLayer* SegdbDataset::GetLayerByName(const char* name) {
  if (state_ != LayerState::kPresent) return nullptr;
  // Appends go to the one layer, whatever name the client gives it.
  if (mode_ == Mode::kUpdate) return layer_.get();
  return guarded("SEGDB: GetLayerByName", static_cast<OGRLayer*>(nullptr),
                 [&] { return GDALDataset::GetLayerByName(name); });
}

int SegdbDataset::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  if (mode_ == Mode::kRead || finished_) return FALSE;
  if (EQUAL(capability, ODsCTransactions)) return TRUE;
  if (EQUAL(capability, ODsCDeleteLayer)) {
    return mode_ == Mode::kUpdate && state_ == LayerState::kPresent;
  }
  // A creation answers CreateLayer always, so that a second layer is
  // refused in the driver's words (which say how to name one).
  if (EQUAL(capability, ODsCCreateLayer)) {
    return mode_ == Mode::kCreate || state_ != LayerState::kPresent;
  }
  return FALSE;
}

OGRErr SegdbDataset::DeleteLayer(int index) {
  return guarded("SEGDB: DeleteLayer", OGRErr{OGRERR_FAILURE}, [&] { return deleteLayer(index); });
}

OGRErr SegdbDataset::deleteLayer(int index) {
  if (mode_ != Mode::kUpdate) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: %s; open it for update to replace its layer", indexPath_.c_str(),
             mode_ == Mode::kRead ? "opened read-only" : "a new data base's layer is not deleted");
    return OGRERR_FAILURE;
  }
  if (state_ != LayerState::kPresent || index != 0) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: there is no layer %d to delete",
             indexPath_.c_str(), index);
    return OGRERR_FAILURE;
  }
  std::unique_ptr<SegdbLayer> deleted = std::move(layer_);
  bool ok = true;
  if (deletedLayer_ != nullptr && inTransaction_ && !deletedInTransaction_) {
    // A replacement that has not committed, made before the transaction:
    // the rollback brings it back as the transaction's start had it. The
    // work written before the transaction stays committed work (its commit
    // replaces the old data base); the transaction's goes.
    ok = deleted->session()->release(true);
    if (deleted->session()->committedAny()) {
      deletedLayer_ = std::move(deleted);
    } else {
      deletedReplacement_ = std::move(deleted);
    }
    deletedInTransaction_ = true;
  } else if (deletedLayer_ != nullptr) {
    // A replacement that has not committed, made within the transaction of
    // the delete or outside any: given up; the old layer stays the one a
    // rollback brings back.
    deleted->session()->abandon();
  } else {
    // What was written before the transaction stays committed work; the
    // rest goes with the layer. The files and the lock are let go.
    ok = deleted->session()->release(inTransaction_);
    deletedLayer_ = std::move(deleted);
    deletedInTransaction_ = inTransaction_;
  }
  state_ = LayerState::kDeleted;
  return ok ? OGRERR_NONE : OGRERR_FAILURE;
}

#if SEGDB_GDAL_3_9
OGRLayer* SegdbDataset::ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                                     CSLConstList options) {
  const OGRSpatialReference* crs = geometryField ? geometryField->GetSpatialRef() : nullptr;
  const OGRwkbGeometryType type = geometryField ? geometryField->GetType() : wkbNone;
  return guarded("SEGDB: CreateLayer", static_cast<OGRLayer*>(nullptr),
                 [&] { return createLayer(name, crs, type, options); });
}
#else
OGRLayer* SegdbDataset::ICreateLayer(const char* name, SEGDB_CONST_3_8 OGRSpatialReference* crs,
                                     OGRwkbGeometryType type, char** options) {
  return guarded("SEGDB: CreateLayer", static_cast<OGRLayer*>(nullptr),
                 [&] { return createLayer(name, crs, type, options); });
}
#endif

OGRLayer* SegdbDataset::createLayer(const char* name, const OGRSpatialReference* crs,
                                    OGRwkbGeometryType type, CSLConstList options) {
  if (mode_ == Mode::kRead) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: opened read-only; open it for update to append to its layer",
             indexPath_.c_str());
    return nullptr;
  }
  if (state_ == LayerState::kPresent && mode_ == Mode::kUpdate) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: %s holds one layer, and has it already: layer %s is not created; append to "
             "that layer (ogr2ogr -update -append; it answers to any layer name), or replace the "
             "data base (ogr2ogr -overwrite, or ogr2ogr -f SEGDB without -update)",
             indexPath_.c_str(), name);
    return nullptr;
  }
  if (state_ == LayerState::kPresent) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: %s: a segment data base holds one layer, and has it already (%s): layer %s "
             "is not created. Append to that layer (ogr2ogr -update -append; it answers to any "
             "layer name), or write each layer to a data base of its own, naming it after the "
             "source: ogr2ogr -f SEGDB OUT.NDX SOURCE %s",
             indexPath_.c_str(), layer_->GetDescription(), name, name);
    return nullptr;
  }
  const bool replacing = mode_ == Mode::kUpdate;
  const auto refuse = [&]() -> OGRLayer* {
    if (state_ == LayerState::kNone) state_ = LayerState::kRefused;
    return nullptr;
  };
  if (!layerTypeWritable(name, type)) return refuse();
  ValueRules rules;
  if (!valueRulesFromOptions(options, rules)) return refuse();
  std::string title = replacing ? std::string() : title_;
  if (title.empty()) title = titleOfLayer(name);
  if (title.empty()) return refuse();
  std::optional<DatabaseHeader> oldHeader;
  if (replacing) oldHeader = deletedLayer_->session()->committedHeader();
  auto session = std::make_unique<SegdbWriteSession>(
      replacing ? SegdbWriteSession::Start::kReplacement : SegdbWriteSession::Start::kCreation,
      indexPath_, coordinatePath_, title, files_, oldHeader ? &*oldHeader : nullptr);
  auto layer = std::make_unique<SegdbLayer>(name, nullptr);
  if (!layer->makeWritable(std::move(session), type, crs, std::move(rules))) return refuse();
  if (!layer->session()->begin()) return refuse();
  if (inTransaction_) layer->session()->startTransaction();
  if (!replacing) title_ = title;
  layer_ = std::move(layer);
  state_ = LayerState::kPresent;
  return layer_.get();
}

void SegdbDataset::dropReplacedLayer() {
  if (deletedLayer_ == nullptr || layer_ == nullptr || layer_->session() == nullptr ||
      !layer_->session()->committedAny()) {
    return;
  }
  deletedLayer_.reset();
  deletedInTransaction_ = false;
}

OGRErr SegdbDataset::StartTransaction(int force) {
  if (mode_ == Mode::kRead) return GDALDataset::StartTransaction(force);
  return guarded("SEGDB: StartTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    if (inTransaction_) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s: a transaction is open already",
               indexPath_.c_str());
      return OGRErr{OGRERR_FAILURE};
    }
    if (state_ == LayerState::kPresent && !layer_->session()->startTransaction()) {
      return OGRErr{OGRERR_FAILURE};
    }
    inTransaction_ = true;
    deletedInTransaction_ = false;
    commitFailed_ = false;
    return OGRErr{OGRERR_NONE};
  });
}

OGRErr SegdbDataset::CommitTransaction() {
  if (mode_ == Mode::kRead) return GDALDataset::CommitTransaction();
  return guarded("SEGDB: CommitTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return commitTransaction(); });
}

OGRErr SegdbDataset::commitTransaction() {
  if (!inTransaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return OGRERR_FAILURE;
  }
  inTransaction_ = false;
  deletedInTransaction_ = false;
  // The replacement the transaction deleted is gone for good.
  if (deletedReplacement_ != nullptr) {
    deletedReplacement_->session()->abandon();
    deletedReplacement_.reset();
  }
  if (state_ != LayerState::kPresent) return OGRERR_NONE;
  const OGRErr committed = layer_->CommitTransaction();
  commitFailed_ = committed != OGRERR_NONE;
  dropReplacedLayer();
  return committed;
}

OGRErr SegdbDataset::RollbackTransaction() {
  if (mode_ == Mode::kRead) return GDALDataset::RollbackTransaction();
  return guarded("SEGDB: RollbackTransaction", OGRErr{OGRERR_FAILURE},
                 [&] { return rollbackTransaction(); });
}

OGRErr SegdbDataset::rollbackTransaction() {
  if (!inTransaction_ && std::exchange(commitFailed_, false)) return OGRERR_NONE;
  if (!inTransaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
    return OGRERR_FAILURE;
  }
  inTransaction_ = false;
  OGRErr rolledBack = OGRERR_NONE;
  if (state_ == LayerState::kPresent && layer_->session()->inTransaction()) {
    rolledBack = layer_->RollbackTransaction();
  }
  if (std::exchange(deletedInTransaction_, false)) {
    // The delete was part of the transaction: the layer it deleted comes
    // back (the old one, or a replacement made before the transaction), and
    // a replacement made since is given up.
    if (layer_ != nullptr) layer_->session()->abandon();
    layer_ = deletedReplacement_ != nullptr ? std::move(deletedReplacement_)
                                            : std::move(deletedLayer_);
    state_ = LayerState::kPresent;
  }
  return rolledBack;
}

bool SegdbDataset::flush() {
  if (state_ != LayerState::kPresent || layer_->session() == nullptr) return true;
  const bool flushed = layer_->SyncToDisk() == OGRERR_NONE;
  dropReplacedLayer();
  return flushed;
}

#if SEGDB_GDAL_3_7
CPLErr SegdbDataset::FlushCache(bool atClosing) {
  CPLErr flushed = GDALDataset::FlushCache(atClosing);
  if (!finished_ && !guarded("SEGDB: FlushCache", false, [&] { return flush(); })) {
    flushed = CE_Failure;
  }
  return flushed;
}
#else
void SegdbDataset::FlushCache(bool atClosing) {
  GDALDataset::FlushCache(atClosing);
  if (!finished_) guarded("SEGDB: FlushCache", false, [&] { return flush(); });
}
#endif

char** SegdbDataset::GetFileList() {
  return guarded("SEGDB: GetFileList", static_cast<char**>(nullptr), [&] {
    char** list = CSLAddString(nullptr, indexPath_.c_str());
    return CSLAddString(list, coordinatePath_.c_str());
  });
}

}  // namespace talvik
