// A segment data base opened through GDAL: one layer, named after the data
// base, and the metadata TITLE and COMPLETE on both.
#ifndef TALVIK_GDAL_SEGDB_DATASET_H_
#define TALVIK_GDAL_SEGDB_DATASET_H_

#include <gdal_priv.h>

#include <memory>
#include <string>

#include "database/segment_reader.h"
#include "gdal/segdb_append.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_layer.h"

namespace talvik {

class SegdbDataset final : public GDALDataset {
 public:
  // Opens the data base whose index file GDAL offers, read-only, finding its
  // coordinate file beside it. nullptr with a CE_Failure error naming the
  // file (and record) when the data base cannot be read, or when update
  // access is asked for. Warns (and sets COMPLETE to NO) when the header is
  // provisional in front of further records or the files are too short for
  // the header's counts. The open option SRS (segdb_metadata.h) gives the
  // layer another geographic coordinate system; a refused one fails the open.
  // REQUIRES: identifySegdb(openInfo) is TRUE.
  static GDALDataset* open(GDALOpenInfo* openInfo);

  int GetLayerCount() SEGDB_CONST_3_12 override { return layer_ ? 1 : 0; }  // 0 once closed
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0)
  using GDALDataset::GetLayer;
  const OGRLayer* GetLayer(int index) const override;
#else
  OGRLayer* GetLayer(int index) override;
#endif
  // In update mode: ODsCCreateLayer (the layer that appends another one) and
  // ODsCTransactions (segdb_append.h).
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // In update mode, the append's transactions; refused otherwise.
  OGRErr StartTransaction(int force = FALSE) override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;
#if SEGDB_GDAL_3_7
  // Ends the append (SegdbAppend::finish): CE_Failure when it failed.
  CPLErr Close() override;
#endif
  ~SegdbDataset() override;
  // In update mode, makes what was appended final and has the layer read
  // the data base again (SegdbLayer::SyncToDisk).
#if SEGDB_GDAL_3_7
  CPLErr FlushCache(bool atClosing = false) override;
#else
  void FlushCache(bool atClosing = false) override;
#endif
  // Both files, the index file first: what GDAL copies, renames and deletes
  // as the data set.
  char** GetFileList() override;

 protected:
  // In update mode, the layer that appends the features of another
  // (segdb_append.h); refused otherwise.
#if SEGDB_GDAL_3_9
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                         CSLConstList options) override;
#else
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* crs, OGRwkbGeometryType type,
                         char** options) override;
#endif

 private:
  SegdbDataset(std::unique_ptr<SegdbLayer> layer, std::string coordinatePath)
      : layer_(std::move(layer)), coordinatePath_(std::move(coordinatePath)) {}

  // The close's work; false after a failure of the append.
  bool finish();

  // Declared first, so that it finishes after the layer has gone.
  std::unique_ptr<SegdbAppend> append_;
  std::unique_ptr<SegdbLayer> layer_;
  std::string coordinatePath_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_DATASET_H_
