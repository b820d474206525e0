// A segment data base opened through GDAL: one layer, named after the data
// base, and the metadata TITLE and COMPLETE on both.
//
// Opened for update, the one layer answers to any layer name
// (GetLayerByName), so that GDAL's clients find it as the layer they append
// to, and GDAL's own rules apply: ogr2ogr -update -append (with any -nln)
// appends to it, -update without -append is refused as "already exists", and
// -overwrite, Fiona's mode "w" and QGIS's "overwrite layer" delete it
// (DeleteLayer) and create another. Deleting the layer replaces the data
// base: its files are deleted as the driver's Delete does (refused while
// another program writes them, segdb_delete.h) and a new, empty data base is
// created in their place (segdb_create.h), which takes the next CreateLayer.
#ifndef TALVIK_GDAL_SEGDB_DATASET_H_
#define TALVIK_GDAL_SEGDB_DATASET_H_

#include <gdal_priv.h>

#include <memory>
#include <string>

#include "database/segments/segment_reader.h"
#include "gdal/segdb_append.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_layer.h"

namespace talvik {

class SegdbDataset final : public GDALDataset {
 public:
  // Opens the data base whose index file GDAL offers, finding its
  // coordinate file beside it; with update access, the data set also appends
  // layers (ICreateLayer). nullptr with a CE_Failure error naming the file
  // (and record) when the data base cannot be read, or when update access is
  // asked for one that is not complete. The header's faults are told in the
  // checker's words (headerFindings): a segment count that names no records
  // fails the open, every other fault is a warning; COMPLETE is NO when the
  // header and the files disagree. The open option SRS (segdb_metadata.h) gives the
  // layer another geographic coordinate system; a refused one fails the open.
  // REQUIRES: identifySegdb(openInfo) is TRUE.
  static GDALDataset* open(GDALOpenInfo* openInfo);

  // 1 (0 once closed); after DeleteLayer, the new data base's count.
  int GetLayerCount() SEGDB_CONST_3_12 override;
#if SEGDB_GDAL_3_12
  using GDALDataset::GetLayer;
  const OGRLayer* GetLayer(int index) const override;
#else
  OGRLayer* GetLayer(int index) override;
#endif
  // In update mode: the one layer, whatever the name; otherwise (and after
  // DeleteLayer) GDAL's lookup.
  OGRLayer* GetLayerByName(const char* name) override;
  // In update mode ODsCDeleteLayer and ODsCTransactions (segdb_append.h);
  // ODsCCreateLayer only once the layer has been deleted (the new data
  // base's). Never in read-only mode.
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // In update mode, layer 0: replaces the data base by an empty one (see
  // above), after making final what was appended; the layer is gone.
  // OGRERR_FAILURE after a CE_Failure error: read-only, another program
  // writing the data base (nothing changed), or a creation that failed (the
  // data base is gone; the dataset then has no layer).
  OGRErr DeleteLayer(int index) override;
  // In update mode, the append's transactions; refused otherwise.
  OGRErr StartTransaction(int force = FALSE) override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;
#if SEGDB_GDAL_3_7
  // Ends the append (SegdbAppend::finish): CE_Failure when it failed.
#if SEGDB_GDAL_3_13
  CPLErr Close(GDALProgressFunc progress = nullptr, void* progressData = nullptr) override;
#else
  CPLErr Close() override;
#endif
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
  // After DeleteLayer, the new data base's layer; refused otherwise (the
  // data base holds its one layer: append to it, or delete it first).
#if SEGDB_GDAL_3_9
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                         CSLConstList options) override;
#else
  OGRLayer* ICreateLayer(const char* name, SEGDB_CONST_3_8 OGRSpatialReference* crs,
                         OGRwkbGeometryType type, char** options) override;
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
  // After DeleteLayer: the data base created in the old one's place
  // (nullptr when that failed), which every layer call goes to.
  std::unique_ptr<GDALDataset> replacement_;
  bool deleted_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_DATASET_H_
