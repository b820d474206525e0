#include "gdal/segdb_create.h"

#include <cpl_string.h>

#include <cerrno>
#include <utility>

#include "database/file_name.h"
#include "database/segment_writing.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_failure_text.h"
#include "gdal/segdb_names.h"
#include "gdal/segdb_title.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

// Whether `path` names a file already: 0 when it does not, EEXIST when it
// does, or the errno of a refused test (a name too long, a folder closed).
int existence(FileSystem& files, const std::string& path) {
  const OpenedReadable opened = files.openForReading(path);
  if (opened.error == ENOENT || opened.error == ENOTDIR) return 0;
  return opened.error == 0 || opened.error == EISDIR ? EEXIST : opened.error;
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
  coordinatePath_ = coordinateFileCandidates(indexPath_)[0];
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
  warnOfForeignName(indexPath_);
  SetDescription(indexPath);
  eAccess = GA_Update;
  finished_ = false;
  return true;
}

SegdbCreatedDataset::~SegdbCreatedDataset() {
  guarded("SEGDB: closing the data base", 0, [&] {
    finish();
    return 0;
  });
}

void SegdbCreatedDataset::finish() {
  if (finished_) return;
  finished_ = true;
  FailureCode failed;
  if (broken_) {
    database_.closeDatabase();  // the failure has been reported
    return;
  }
  if (layer_ != nullptr) {
    layer_->reportSkipped();
    if (layer_->broken()) {
      database_.closeDatabase();
      CPLError(CE_Failure, CPLE_FileIO,
               "%s: the data base is left unfinished (its header says so)", indexPath_.c_str());
      return;
    }
    const std::optional<GeoBox>& box = layer_->box();
    failed = writeFinalHeader(database_, layer_->counts(), title_,
                              box ? cornersOf(*box) : CornerTable{});
  } else {
    // No layer: an empty data base, titled after its name.
    if (title_.empty()) title_ = encodeTitle(CPLGetBasename(indexPath_.c_str())).bytes;
    failed = writeProvisionalHeader(database_, title_, CornerTable{});
    if (failed.ok()) failed = writeFinalHeader(database_, SegmentCounts{}, title_, CornerTable{});
  }
  const FailureCode closed = database_.closeDatabase();
  if (failed.ok()) failed = closed;
  if (failed.failed()) {
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: finishing the data base failed: %s; the data base is left unfinished "
             "(its header says so)",
             indexPath_.c_str(), failureTextWithNumber(failed).c_str());
  }
}

#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0)
const OGRLayer* SegdbCreatedDataset::GetLayer(int index) const {
#else
OGRLayer* SegdbCreatedDataset::GetLayer(int index) {
#endif
  return index == 0 ? layer_.get() : nullptr;
}

int SegdbCreatedDataset::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  return EQUAL(capability, ODsCCreateLayer) && layer_ == nullptr;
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
  return createLayer(name, crs, type, options);
}
#else
OGRLayer* SegdbCreatedDataset::ICreateLayer(const char* name, OGRSpatialReference* crs,
                                            OGRwkbGeometryType type, char** options) {
  return createLayer(name, crs, type, options);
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
    return layer_.get();
  });
}

}  // namespace talvik
