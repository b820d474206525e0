#include "gdal/segdb_create.h"

#include <cpl_string.h>

#include <cerrno>
#include <utility>

#include "database/files/database_names.h"
#include "database/format/file_name.h"
#include "database/format/records.h"
#include "database/segments/segment_writing.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_failure_text.h"
#include "gdal/segdb_names.h"
#include "gdal/segdb_title.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

// Whether `path` names a file already: 0 when it does not, EEXIST when it
// does, or the errno of a refused test (a name too long, a folder closed).
// An empty file counts as none: it is what a crashed creation leaves, and
// is taken over when nobody holds it locked.
int existence(FileSystem& files, const std::string& path) {
  const OpenedReadable opened = files.openForReading(path);
  if (opened.error == ENOENT || opened.error == ENOTDIR) return 0;
  if (opened.error == 0 && opened.file->size() == 0) return 0;
  return opened.error == 0 || opened.error == EISDIR ? EEXIST : opened.error;
}

bool sameCounts(const SegmentCounts& a, const SegmentCounts& b) {
  return a.segmentCount == b.segmentCount && a.lastPointRecord == b.lastPointRecord;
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

SegdbCreatedDataset::SegdbCreatedDataset(std::unique_ptr<FileSystem> ownedFiles, FileSystem& files)
    : ownedFiles_(std::move(ownedFiles)), buffered_(files), database_(buffered_) {}

GDALDataset* SegdbCreatedDataset::create(const char* indexPath, CSLConstList options) {
  return guarded("SEGDB: Create", static_cast<GDALDataset*>(nullptr), [&]() -> GDALDataset* {
    auto owned = std::make_unique<VsiFileSystem>();
    FileSystem& files = *owned;
    std::unique_ptr<SegdbCreatedDataset> dataset(new SegdbCreatedDataset(std::move(owned), files));
    if (!dataset->makeFiles(indexPath, options, files)) return nullptr;
    return dataset.release();
  });
}

GDALDataset* SegdbCreatedDataset::create(const char* indexPath, CSLConstList options,
                                         FileSystem& files) {
  return guarded("SEGDB: Create", static_cast<GDALDataset*>(nullptr), [&]() -> GDALDataset* {
    std::unique_ptr<SegdbCreatedDataset> dataset(new SegdbCreatedDataset(nullptr, files));
    if (!dataset->makeFiles(indexPath, options, files)) return nullptr;
    return dataset.release();
  });
}

bool SegdbCreatedDataset::makeFiles(const char* indexPath, CSLConstList options,
                                    FileSystem& files) {
  finished_ = true;  // nothing to finish until the files are made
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
  for (const std::string& path : {indexPath_, coordinatePath_}) {
    const int error = existence(files, path);
    if (error == EEXIST) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "SEGDB: %s exists already; remove the data base first, or add to it with "
               "-update -append",
               path.c_str());
      return false;
    }
    if (error != 0) {
      CPLError(CE_Failure, CPLE_OpenFailed, "SEGDB: %s cannot be created: %s", path.c_str(),
               refusalText(FileOperation::kCreate, error).c_str());
      return false;
    }
  }
  if (FailureCode f = database_.openFiles(indexPath_, coordinatePath_); f.failed()) {
    CPLError(CE_Failure, CPLE_OpenFailed, "SEGDB: %s: the data base cannot be created: %s",
             indexPath_.c_str(),
             openFailureText(f, files, indexPath_, coordinatePath_).c_str());
    return false;
  }
  // Both files locked: another creation of the name may have finished in
  // the meantime, and its data base is not written over.
  for (const std::string& path : {indexPath_, coordinatePath_}) {
    if (existence(files, path) == EEXIST) {
      database_.closeRemovingCreated();
      CPLError(CE_Failure, CPLE_AppDefined,
               "SEGDB: %s exists already: another program made it meanwhile", path.c_str());
      return false;
    }
  }
  warnOfForeignName(indexPath_);
  SetDescription(indexPath);
  eAccess = GA_Update;
  finished_ = false;
  return true;
}

SegdbCreatedDataset::~SegdbCreatedDataset() {
#if SEGDB_GDAL_3_7
  SegdbCreatedDataset::Close();
#else
  guarded("SEGDB: closing the data base", false, [&] { return finish(); });
#endif
}

#if SEGDB_GDAL_3_7
#if SEGDB_GDAL_3_13
CPLErr SegdbCreatedDataset::Close(GDALProgressFunc progress, void* progressData) {
#else
CPLErr SegdbCreatedDataset::Close() {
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

CPLErr SegdbCreatedDataset::FlushCache(bool atClosing) {
  CPLErr flushed = GDALDataset::FlushCache(atClosing);
  if (!finished_ && !transaction_ &&
      !guarded("SEGDB: FlushCache", false, [&] { return commitWritten(); })) {
    flushed = CE_Failure;
  }
  return flushed;
}
#else
void SegdbCreatedDataset::FlushCache(bool atClosing) {
  GDALDataset::FlushCache(atClosing);
  if (!finished_ && !transaction_) {
    guarded("SEGDB: FlushCache", false, [&] { return commitWritten(); });
  }
}
#endif

bool SegdbCreatedDataset::removeFiles(const char* why) {
  FailureCode f =
      database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok()) f = database_.removeFiles();
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: nothing was committed (%s), and the files could not be removed: %s; the data "
             "base is left unfinished (its header says so)",
             indexPath_.c_str(), why, failureTextWithNumber(f).c_str());
    return false;
  }
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: %s: nothing was committed (%s): the files it made are removed",
           indexPath_.c_str(), why);
  return true;
}

void SegdbCreatedDataset::cutBack(const SegmentCounts& keep, bool restoreHeader) {
  FailureCode f =
      database_.isOpen() ? kNoFailure : database_.openFiles(indexPath_, coordinatePath_);
  if (f.ok() && restoreHeader) {
    f = commitSegments(database_, committedLayer_.counts, title_,
                         cornersOf(committedLayer_.box));
  }
  if (f.ok()) {
    f = database_.cutFiles(
        (static_cast<std::uint64_t>(keep.segmentCount) + 1) * kIndexRecordLength,
        static_cast<std::uint64_t>(keep.lastPointRecord) * kCoordinateRecordLength);
  }
  if (f.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the files could not be cut back: %s",
             indexPath_.c_str(), failureTextWithNumber(f).c_str());
  }
}

bool SegdbCreatedDataset::commitWritten() {
  if (layer_ == nullptr) return true;
  if (layer_->broken()) return false;
  if (committed_ && sameCounts(layer_->counts(), committedLayer_.counts)) return true;
  if (database_.confirmLocks().failed()) {
    failed_ = true;
    layer_->stopWriting();
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: the files were removed or replaced by another program while they were "
             "written; nothing is committed",
             indexPath_.c_str());
    return false;
  }
  if (FailureCode f =
          commitSegments(database_, layer_->counts(), title_, cornersOf(layer_->box()));
      f.failed()) {
    failed_ = true;
    layer_->stopWriting();
    CPLError(CE_Failure, CPLE_FileIO, "%s: committing the data base failed: %s%s",
             indexPath_.c_str(), failureTextWithNumber(f).c_str(),
             committed_ ? "; it stays as the last commit left it" : "");
    if (committed_) cutBack(committedLayer_.counts, true);
    return false;
  }
  committed_ = true;
  committedLayer_ = layer_->written();
  return true;
}

bool SegdbCreatedDataset::finish() {
  if (finished_) return true;
  finished_ = true;
  if (transaction_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: closed within a transaction: what it wrote is rolled back", indexPath_.c_str());
    rollbackTransaction();
  }
  if (layer_ != nullptr) layer_->reportSkipped();
  const bool brokenLayer = layer_ != nullptr && layer_->broken();
  if (!committed_) {
    const char* why = broken_ || brokenLayer || failed_ ? "the files failed"
                      : refusedLayer_                   ? "a layer was refused"
                      : rolledBack_                     ? "the transaction was rolled back"
                                                        : nullptr;
    if (why != nullptr) {
      return removeFiles(why) && !(broken_ || brokenLayer || failed_);
    }
  }
  if (brokenLayer) {
    if (!failed_) cutBack(committedLayer_.counts, false);
    database_.closeDatabase();
    CPLError(CE_Failure, CPLE_FileIO, "%s: the data base keeps what its last commit stored",
             indexPath_.c_str());
    return false;
  }
  FailureCode failed;
  if (layer_ != nullptr) {
    if (!commitWritten()) {
      if (!committed_) {
        removeFiles("its commit failed");
        return false;
      }
      database_.closeDatabase();
      return false;
    }
  } else {
    // No layer: an empty data base, titled after its name.
    if (title_.empty()) title_ = encodeTitle(CPLGetBasename(indexPath_.c_str())).bytes;
    failed = writeProvisionalHeader(database_, title_, CornerTable{});
    if (failed.ok()) failed = commitSegments(database_, SegmentCounts{}, title_, CornerTable{});
    if (failed.failed()) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: making the empty data base failed: %s",
               indexPath_.c_str(), failureTextWithNumber(failed).c_str());
      removeFiles("the files failed");
      return false;
    }
  }
  failed = database_.closeDatabase();
  if (failed.failed()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: closing the data base failed: %s",
             indexPath_.c_str(), failureTextWithNumber(failed).c_str());
    return false;
  }
  return true;
}

OGRErr SegdbCreatedDataset::StartTransaction(int) { return startTransaction(); }
OGRErr SegdbCreatedDataset::CommitTransaction() { return commitTransaction(); }
OGRErr SegdbCreatedDataset::RollbackTransaction() { return rollbackTransaction(); }

OGRErr SegdbCreatedDataset::startTransaction() {
  return guarded("SEGDB: StartTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    if (finished_ || transaction_) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s: a transaction is open already",
               indexPath_.c_str());
      return OGRErr{OGRERR_FAILURE};
    }
    transaction_ = layer_ != nullptr ? layer_->written() : SegdbWriterLayer::Written{};
    return OGRErr{OGRERR_NONE};
  });
}

OGRErr SegdbCreatedDataset::commitTransaction() {
  return guarded("SEGDB: CommitTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    if (!transaction_) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
      return OGRErr{OGRERR_FAILURE};
    }
    transaction_.reset();
    return commitWritten() ? OGRErr{OGRERR_NONE} : OGRErr{OGRERR_FAILURE};
  });
}

OGRErr SegdbCreatedDataset::rollbackTransaction() {
  return guarded("SEGDB: RollbackTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    if (!transaction_) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s: no transaction is open", indexPath_.c_str());
      return OGRErr{OGRERR_FAILURE};
    }
    rolledBack_ = true;
    if (layer_ != nullptr && !broken_) {
      layer_->goBackTo(*transaction_);
      if (!layer_->broken()) cutBack(transaction_->counts, false);
    }
    transaction_.reset();
    return OGRErr{OGRERR_NONE};
  });
}

#if SEGDB_GDAL_3_12
const OGRLayer* SegdbCreatedDataset::GetLayer(int index) const {
#else
OGRLayer* SegdbCreatedDataset::GetLayer(int index) {
#endif
  return index == 0 ? layer_.get() : nullptr;
}

int SegdbCreatedDataset::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  if (EQUAL(capability, ODsCCreateLayer)) return layer_ == nullptr;
  return EQUAL(capability, ODsCTransactions);
}

char** SegdbCreatedDataset::GetFileList() {
  char** list = nullptr;
  list = CSLAddString(list, indexPath_.c_str());
  list = CSLAddString(list, coordinatePath_.c_str());
  return list;
}

#if SEGDB_GDAL_3_9
OGRLayer* SegdbCreatedDataset::ICreateLayer(const char* name,
                                            const OGRGeomFieldDefn* geometryField,
                                            CSLConstList options) {
  const OGRSpatialReference* crs = geometryField ? geometryField->GetSpatialRef() : nullptr;
  const OGRwkbGeometryType type = geometryField ? geometryField->GetType() : wkbNone;
  OGRLayer* made = createLayer(name, crs, type, options);
  refusedLayer_ = refusedLayer_ || made == nullptr;
  return made;
}
#else
OGRLayer* SegdbCreatedDataset::ICreateLayer(const char* name,
                                            SEGDB_CONST_3_8 OGRSpatialReference* crs,
                                            OGRwkbGeometryType type, char** options) {
  OGRLayer* made = createLayer(name, crs, type, options);
  refusedLayer_ = refusedLayer_ || made == nullptr;
  return made;
}
#endif

OGRLayer* SegdbCreatedDataset::createLayer(const char* name, const OGRSpatialReference* crs,
                                           OGRwkbGeometryType type, CSLConstList options) {
  return guarded("SEGDB: CreateLayer", static_cast<OGRLayer*>(nullptr), [&]() -> OGRLayer* {
    if (layer_ != nullptr) {
      CPLError(CE_Failure, CPLE_NotSupported,
               "SEGDB: %s: a segment data base holds one layer, and has it already (%s); layer "
               "%s is not created",
               indexPath_.c_str(), layer_->GetDescription(), name);
      return nullptr;
    }
    if (!layerTypeWritable(name, type)) return nullptr;
    ValueRules rules;
    if (!valueRulesFromOptions(options, rules)) return nullptr;
    if (title_.empty()) {
      const TitleEncoding encoded = encodeTitle(name);
      if (!encoded.ok()) {
        CPLError(CE_Failure, CPLE_IllegalArg,
                 "SEGDB: the layer name %s as the title: %s; give one with -dsco TITLE=", name,
                 encoded.refusal.c_str());
        return nullptr;
      }
      warnOfCutTitle("the layer name", name, encoded);
      title_ = encoded.bytes;
    }
    auto layer = std::make_unique<SegdbWriterLayer>(name, type, crs, std::move(rules), database_,
                                                    SegmentCounts{}, indexPath_);
    if (!layer->prepareTransformation()) return nullptr;
    if (FailureCode f = writeProvisionalHeader(database_, title_, CornerTable{}); f.failed()) {
      broken_ = true;
      CPLError(CE_Failure, CPLE_FileIO, "%s: the provisional header could not be written: %s",
               indexPath_.c_str(), failureTextWithNumber(f).c_str());
      return nullptr;
    }
    layer_ = std::move(layer);
    layer_->transactionsThrough(this);
    return layer_.get();
  });
}

}  // namespace talvik
