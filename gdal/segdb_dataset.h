// A segment data base through GDAL: one dataset class for every mode (read,
// update, creation), holding at most one layer (segdb_layer.h), named after
// the data base, and the metadata TITLE and COMPLETE on both.
//
// Opened for update, the one layer answers to any layer name
// (GetLayerByName), so that GDAL's clients find it as the layer they append
// to, and GDAL's own rules apply: ogr2ogr -update -append (with any -nln)
// appends to it, -update without -append is refused as "already exists", and
// -overwrite, Fiona's mode "w", R sf's replaces and QGIS's "overwrite layer"
// delete it (DeleteLayer) and create another.
//
// The files change only at a commit (segdb_write_session.h), whatever order
// a client calls in:
//   - DeleteLayer leaves the dataset without a layer, and the files as they
//     are. A layer created after it replaces the data base at its first
//     commit; until then the old data base stays whole, and a rollback of a
//     transaction that the delete was part of brings back the layer it
//     deleted: the old one, or a replacement made before the transaction
//     (with the work written before it, which is committed work). A
//     delete that no new layer follows by the close removes the data base
//     (under the writer's lock), as GDAL's Shapefile driver does.
//   - A creation makes no file before its layer is accepted; a creation
//     without any layer, and nothing refused, makes an empty data base at
//     the close.
//   - Closing within a transaction rolls it back quietly (debug output).
#ifndef TALVIK_GDAL_SEGDB_DATASET_H_
#define TALVIK_GDAL_SEGDB_DATASET_H_

#include <gdal_priv.h>

#include <memory>
#include <string>

#include "database/files/file_system.h"
#include "database/segments/segment_reader.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_layer.h"

namespace talvik {

// Sets the driver's metadata items of creation: DCAP_CREATE and
// DCAP_CREATE_LAYER, the dataset and layer creation option lists (no
// curves, Z or M: the files hold two-dimensional lines).
void describeSegdbCreation(GDALDriver& driver);

class SegdbDataset final : public GDALDataset {
 public:
  // Opens the data base whose index file GDAL offers, finding its
  // coordinate file beside it. nullptr with a CE_Failure error naming the
  // file (and record) when the data base cannot be read, or when update
  // access is asked for one that is not complete (or that another program
  // is writing: the error says so). The header's faults are told in the
  // checker's words (headerFindings): a segment count that names no records
  // fails the open, every other fault is a warning; COMPLETE is NO when the
  // header and the files disagree. The open option SRS (segdb_metadata.h)
  // gives the layer another geographic coordinate system; a refused one
  // fails the open. Opening for update writes and locks nothing.
  // REQUIRES: identifySegdb(openInfo) is TRUE.
  static GDALDataset* open(GDALOpenInfo* openInfo);
  // GDAL's Create for the driver; no file is made until CreateLayer.
  // nullptr, after a CE_Failure error, for a name without the extension
  // .ndx, a data base (either file) that exists already, a target that
  // cannot be written at random positions (/vsizip/, /vsistdout/), or a
  // TITLE with a character that code page 437 cannot show. Warns of a TITLE
  // cut to 16 characters and of a name that MS-DOS-era readers cannot open.
  static GDALDataset* create(const char* indexPath, CSLConstList options);
  // The same over another file layer (the tests' in-memory one), which must
  // outlive the dataset.
  static GDALDataset* create(const char* indexPath, CSLConstList options, FileSystem& files);

  ~SegdbDataset() override;

  // 1 while there is a layer, else 0.
  int GetLayerCount() SEGDB_CONST_3_12 override;
#if SEGDB_GDAL_3_12
  using GDALDataset::GetLayer;
  const OGRLayer* GetLayer(int index) const override;
#else
  OGRLayer* GetLayer(int index) override;
#endif
  // In update mode: the one layer, whatever the name; otherwise GDAL's
  // lookup. None while the layer is deleted.
  OGRLayer* GetLayerByName(const char* name) override;
  // ODsCTransactions when writable; ODsCDeleteLayer in update mode while
  // there is a layer; ODsCCreateLayer while there is none (a creation, or
  // after DeleteLayer).
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // In update mode, layer 0 (see above). OGRERR_FAILURE after a CE_Failure
  // error: read-only, or no such layer.
  OGRErr DeleteLayer(int index) override;
  // The layer's write session's transactions; one opened before the layer
  // exists applies to it once created.
  OGRErr StartTransaction(int force = FALSE) override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;
#if SEGDB_GDAL_3_7
  // The close: CE_Failure when what was written could not be made final.
#if SEGDB_GDAL_3_13
  CPLErr Close(GDALProgressFunc progress = nullptr, void* progressData = nullptr) override;
#else
  CPLErr Close() override;
#endif
  // Outside a transaction, the commit of the work written outside one.
  CPLErr FlushCache(bool atClosing = false) override;
#else
  void FlushCache(bool atClosing = false) override;
#endif
  // Both files, the index file first: what GDAL copies, renames and deletes
  // as the data set.
  char** GetFileList() override;

 protected:
  // In update mode after DeleteLayer, and in a creation: the one layer.
  // Refused while there is a layer (a data base holds one: append to it, or
  // write each source layer to a data base of its own), for what
  // layerTypeWritable refuses, and for bad layer creation options (CODE_FIELD,
  // CODE, AUX1_FIELD, AUX1, AUX2_FIELD, AUX2: segdb_feature_segments.h).
#if SEGDB_GDAL_3_9
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                         CSLConstList options) override;
#else
  OGRLayer* ICreateLayer(const char* name, SEGDB_CONST_3_8 OGRSpatialReference* crs,
                         OGRwkbGeometryType type, char** options) override;
#endif

 private:
  enum class Mode { kRead, kUpdate, kCreate };
  // Where the one layer stands.
  enum class LayerState {
    kNone,     // a creation before its layer: the close makes an empty data base
    kRefused,  // a creation whose layer was refused: the close makes nothing
    kPresent,  // layer_ is the layer
    kDeleted,  // deleted, none created since: the close removes the data base
  };

  SegdbDataset(Mode mode, std::unique_ptr<FileSystem> ownedFiles, FileSystem& files);
  static GDALDataset* createOver(const char* indexPath, CSLConstList options,
                                 std::unique_ptr<FileSystem> ownedFiles, FileSystem& files);
  bool checkCreation(const char* indexPath, CSLConstList options);
  OGRLayer* createLayer(const char* name, const OGRSpatialReference* crs, OGRwkbGeometryType type,
                        CSLConstList options);
  OGRErr deleteLayer(int index);
  OGRErr commitTransaction();
  OGRErr rollbackTransaction();
  bool flush();
  // The close's work; false after a failure.
  bool finish();
  // The replacement has committed: the old layer goes.
  void dropReplacedLayer();

  Mode mode_;
  std::unique_ptr<FileSystem> ownedFiles_;
  FileSystem& files_;
  std::string indexPath_;
  std::string coordinatePath_;
  std::string title_;  // a creation's title record, once known
  LayerState state_ = LayerState::kNone;
  std::unique_ptr<SegdbLayer> layer_;
  // The deleted layer, while a transaction may bring it back or a
  // replacement has not committed.
  std::unique_ptr<SegdbLayer> deletedLayer_;
  // A replacement made before the transaction and deleted within it, which
  // has not committed: what the transaction's rollback brings back.
  std::unique_ptr<SegdbLayer> deletedReplacement_;
  bool inTransaction_ = false;
  bool deletedInTransaction_ = false;
  // The last CommitTransaction failed (the transaction is over): the
  // RollbackTransaction a client sends after it has nothing to do.
  bool commitFailed_ = false;
  bool finished_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_DATASET_H_
