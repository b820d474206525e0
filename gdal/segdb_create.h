// A segment data base created through GDAL (ogr2ogr -f SEGDB NAME.NDX ...):
// the dataset with its one layer (segdb_writer_layer.h).
//
// Create makes both files, NAME.NDX and the coordinate file beside it (.LSF,
// .lsf for an index name in lower case), and locks each as soon as it
// exists, before anything is written; once both are locked, both must be
// empty (a data base that another creation finished meanwhile is refused,
// and an empty, unlocked file that a crashed creation left is taken over).
// The lock is held until the dataset is closed. CreateLayer writes the
// provisional header; each commit (segment_writing.h) makes what was
// written so far the data base: CommitTransaction (the dataset's or the
// layer's), FlushCache outside a transaction, and the close outside one.
// RollbackTransaction, and the close of a transaction left open, go back
// to the counts StartTransaction found.
//
// A creation that commits nothing leaves no files: when a CreateLayer was
// refused, a transaction rolled back, the files failed, or the first commit
// failed, and no commit followed, the close removes both files it made
// (under their lock). Without a layer, and with nothing refused, the close
// makes an empty data base. After a commit, a later failure leaves the data
// base as that commit left it, the files cut back behind it.
#ifndef TALVIK_GDAL_SEGDB_CREATE_H_
#define TALVIK_GDAL_SEGDB_CREATE_H_

#include <gdal_priv.h>

#include <memory>
#include <optional>
#include <string>

#include "database/files/buffered_file_system.h"
#include "database/files/file_system.h"
#include "database/segments/segment_writer.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_writer_layer.h"

namespace talvik {

// Sets the driver's metadata items of creation: DCAP_CREATE and
// DCAP_CREATE_LAYER, the dataset and layer creation option lists (no
// curves, Z or M: the files hold two-dimensional lines).
void describeSegdbCreation(GDALDriver& driver);

class SegdbCreatedDataset final : public GDALDataset, public SegdbTransactions {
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
#if SEGDB_GDAL_3_12
  using GDALDataset::GetLayer;
  const OGRLayer* GetLayer(int index) const override;
#else
  OGRLayer* GetLayer(int index) override;
#endif
  // ODsCCreateLayer until the one layer exists; ODsCTransactions.
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  char** GetFileList() override;

  OGRErr StartTransaction(int force = FALSE) override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;
  // From SegdbTransactions, for the layer's transactions.
  OGRErr startTransaction() override;
  OGRErr commitTransaction() override;
  OGRErr rollbackTransaction() override;

  // Outside a transaction: the commit of what was written so far.
#if SEGDB_GDAL_3_7
  CPLErr FlushCache(bool atClosing = false) override;
  // The close (finish): CE_Failure when the data base could not be made.
#if SEGDB_GDAL_3_13
  CPLErr Close(GDALProgressFunc progress = nullptr, void* progressData = nullptr) override;
#else
  CPLErr Close() override;
#endif
#else
  void FlushCache(bool atClosing = false) override;
#endif

 protected:
  // One layer per data base; a second is refused, and so is what
  // layerTypeWritable refuses (points, no geometry field). Warns of a layer
  // name cut to 16 characters as the title. Layer creation options: CODE_FIELD, CODE,
  // AUX1_FIELD, AUX1, AUX2_FIELD, AUX2 (segdb_writer_layer.h).
#if SEGDB_GDAL_3_9
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geometryField,
                         CSLConstList options) override;
#else
  OGRLayer* ICreateLayer(const char* name, SEGDB_CONST_3_8 OGRSpatialReference* crs,
                         OGRwkbGeometryType type, char** options) override;
#endif

 private:
  SegdbCreatedDataset(std::unique_ptr<FileSystem> ownedFiles, FileSystem& files);
  // Create's work once the dataset exists; false after an error.
  bool makeFiles(const char* indexPath, CSLConstList options, FileSystem& files);
  OGRLayer* createLayer(const char* name, const OGRSpatialReference* crs,
                        OGRwkbGeometryType type, CSLConstList options);
  // The close: rolls an open transaction back, commits what is left to
  // commit (without a layer, an empty data base) or removes the files when
  // nothing is committed and something failed; closes the files. False
  // after a failure, reported as a CE_Failure error.
  bool finish();
  // The commit of what the layer wrote since the last one. False after a
  // failure (reported).
  bool commitWritten();
  // After a failure that follows a commit: the header of that commit back
  // and the files cut behind `keep`.
  void cutBack(const SegmentCounts& keep, bool restoreHeader);
  // Removes both files, the creation given up; false when they stay.
  bool removeFiles(const char* why);

  std::unique_ptr<FileSystem> ownedFiles_;
  BufferedFileSystem buffered_;
  SegmentWriter database_;
  std::string indexPath_;
  std::string coordinatePath_;
  std::string title_;  // the title record's bytes, once known
  std::unique_ptr<SegdbWriterLayer> layer_;
  bool finished_ = false;
  bool broken_ = false;  // the provisional header failed
  bool refusedLayer_ = false;  // a CreateLayer was refused
  bool rolledBack_ = false;
  bool failed_ = false;        // a commit failed
  bool committed_ = false;     // a commit made the files a data base
  SegdbWriterLayer::Written committedLayer_;  // the layer at the last commit
  std::optional<SegdbWriterLayer::Written> transaction_;  // at StartTransaction
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_CREATE_H_
