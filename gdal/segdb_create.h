// A segment data base created through GDAL (ogr2ogr -f SEGDB NAME.NDX ...):
// the dataset with its one layer (segdb_writer_layer.h).
//
// Create makes both files, NAME.NDX and the coordinate file beside it (.LSF,
// .lsf for an index name in lower case), and holds talvik's exclusive lock
// on both until the dataset is closed; it writes nothing yet. CreateLayer
// writes the provisional header; closing the dataset writes the final one,
// in the order of segment_writing.h. A data base whose writing failed (the
// files, the record limit) keeps its provisional header, so that every
// reader sees it unfinished, and the close reports the failure.
#ifndef TALVIK_GDAL_SEGDB_CREATE_H_
#define TALVIK_GDAL_SEGDB_CREATE_H_

#include <gdal_priv.h>

#include <memory>
#include <string>

#include "database/buffered_file_system.h"
#include "database/file_system.h"
#include "database/segment_database.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_writer_layer.h"

namespace talvik {

// Sets the driver's metadata items of creation: DCAP_CREATE and
// DCAP_CREATE_LAYER, the dataset and layer creation option lists (no
// curves, Z or M: the files hold two-dimensional lines).
void describeSegdbCreation(GDALDriver& driver);

class SegdbCreatedDataset final : public GDALDataset {
 public:
  // GDAL's Create for the driver: nullptr, after a CE_Failure error, for a
  // name without the extension .ndx, a data base (either file) that exists
  // already, a TITLE with a character that code page 437 cannot show, or
  // files that cannot be made or locked (the error says why: the system's
  // refusal, or another program writing the data base). Warns of a TITLE
  // cut to 16 characters and of a name that MS-DOS-era readers cannot open.
  static GDALDataset* create(const char* indexPath, CSLConstList options);
  // The same over another file layer (the tests' in-memory one), which must
  // outlive the dataset.
  static GDALDataset* create(const char* indexPath, CSLConstList options, FileSystem& files);

  ~SegdbCreatedDataset() override;

  int GetLayerCount() SEGDB_CONST_3_12 override { return layer_ ? 1 : 0; }
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0)
  using GDALDataset::GetLayer;
  const OGRLayer* GetLayer(int index) const override;
#else
  OGRLayer* GetLayer(int index) override;
#endif
  // ODsCCreateLayer until the one layer exists.
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  char** GetFileList() override;

 protected:
  // One layer per data base; a second is refused, and so is what
  // layerTypeWritable refuses (points, no geometry field). Warns of a layer
  // name cut to 16 characters as the title. Layer creation options: CODE_FIELD, CODE,
  // AUX1_FIELD, AUX1, AUX2_FIELD, AUX2 (segdb_writer_layer.h).
#if SEGDB_GDAL_3_9
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                         CSLConstList options) override;
#else
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* crs, OGRwkbGeometryType type,
                         char** options) override;
#endif

 private:
  SegdbCreatedDataset(std::unique_ptr<FileSystem> ownedFiles, FileSystem& files);
  // Create's work once the dataset exists; false after an error.
  bool makeFiles(const char* indexPath, CSLConstList options, FileSystem& files);
  OGRLayer* createLayer(const char* name, const OGRSpatialReference* crs,
                        OGRwkbGeometryType type, CSLConstList options);
  // Writes the final header (or, without a layer, an empty data base) and
  // closes the files; reports a failure as a CE_Failure error.
  void finish();

  std::unique_ptr<FileSystem> ownedFiles_;
  BufferedFileSystem buffered_;
  SegmentDatabase database_;
  std::string indexPath_;
  std::string coordinatePath_;
  std::string title_;  // the title record's bytes, once known
  std::unique_ptr<SegdbWriterLayer> layer_;
  bool finished_ = false;
  bool broken_ = false;  // the provisional header failed: leave the files as they are
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_CREATE_H_
