// Segments appended through GDAL to an existing data base opened for update
// (ogr2ogr -update -append GRID1.NDX coast.gpkg, GDAL_OF_UPDATE).
//
// Opening for update writes and locks nothing: QGIS opens every layer for
// update, and merely showing a data base must not stop a talvik run. The
// first segment to be written takes talvik's exclusive lock on both files
// (a data base another program holds is refused), checks under the lock
// that the header is still the one read at the open, and notes the lengths
// of both files. No provisional header is ever written: the new segments
// follow the last records the header counts (over any stale tail), and a
// commit (segment_writing.h) makes them part of the data base with its one
// write of the index header. Until then every reader finds the old data
// base, complete.
//
// Commits: CommitTransaction (the dataset's or a layer's), the dataset's
// FlushCache and the layer's SyncToDisk (which also let the files and the
// lock go; features given after it begin again as the first did), and the
// close, outside a transaction. RollbackTransaction, and the close of a
// transaction left open, go back to the counts StartTransaction found.
//
// Whatever does not end in a commit (a rollback, a failure of the files or
// of the record limit, a refused commit) leaves the data base as the last
// commit left it, and the files are cut back to the lengths they had then
// (never shorter than they were when the lock was taken), so that no part
// record is left behind. Only a crash in between leaves the new records as
// a stale tail, which the next append writes over.
#ifndef TALVIK_GDAL_SEGDB_APPEND_H_
#define TALVIK_GDAL_SEGDB_APPEND_H_

#include <ogrsf_frmts.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/files/buffered_file_system.h"
#include "database/segments/segment_reader.h"
#include "database/segments/segment_writer.h"
#include "gdal/segdb_writer_layer.h"
#include "gdal/vsi_file_system.h"

namespace talvik {

class SegdbAppend final : public SegdbTransactions {
 public:
  // `header` is the header read at the open, of a complete (or empty) data
  // base; `databaseCrs` (null: WGS 84) the coordinate system of its
  // longitudes and latitudes (the open option SRS), which what is appended
  // is transformed to. The files are GDAL's (VSI*L), or those of `files`
  // (the tests' file layers), which must outlive this.
  SegdbAppend(std::string indexPath, std::string coordinatePath, const DatabaseHeader& header,
              const OGRSpatialReference* databaseCrs = nullptr, FileSystem* files = nullptr);
  ~SegdbAppend();  // finish()
  SegdbAppend(const SegdbAppend&) = delete;
  SegdbAppend& operator=(const SegdbAppend&) = delete;

  // A feature given to the data base's own layer, whose fields it has.
  OGRErr appendFeature(OGRFeature* feature, const OGRFeatureDefn& fields,
                       const OGRSpatialReference* crs);
  // The close: a transaction still open is rolled back, then what was
  // appended outside one is committed; the files are closed. False after a
  // failure (reported as a CE_Failure error) here or earlier.
  bool finish();

  // What a commit did: nothing to make final, a new final header in the
  // files (readers of the data base must read it again), or a failure
  // (a CE_Failure error; the data base as the last commit left it, nothing
  // more is appended).
  enum class Commit { kNothing, kFinal, kFailed };
  // FlushCache, SyncToDisk: the commit of what was appended so far, the
  // files closed and the lock let go; a later feature begins again. Nothing
  // within a transaction.
  Commit commit();

  // The transactions (ODsCTransactions, OLCTransactions). Starting one
  // while one is open, and ending one when none is, fail.
  OGRErr startTransaction() override;
  OGRErr commitTransaction() override;
  OGRErr rollbackTransaction() override;
  bool inTransaction() const { return transaction_.has_value(); }

 private:
  // The first write: the lock, the header unchanged, the files' lengths.
  bool begin();
  bool makeLayer(const char* name, const OGRSpatialReference* crs, OGRwkbGeometryType type,
                 ValueRules rules);
  // The commit of what the layer wrote since the last one; the files stay
  // open. False after a failure (the data base back as it was).
  bool commitWritten();
  // Puts the header records of the last commit back (a commit refused
  // half-way) and cuts the files back behind `keep`.
  void restoreHeader();
  void cutBack(const SegmentCounts& keep);
  // The layer back to `written`, the files cut back behind it.
  void goBackTo(const SegdbWriterLayer::Written& written);
  // The header as the files hold it now; false when it cannot be read.
  bool readHeader(DatabaseHeader& header, DatabaseFiles* files = nullptr);

  std::string indexPath_;
  std::string coordinatePath_;
  DatabaseHeader header_;  // as read at the open, or as made final last
  std::optional<OGRSpatialReference> databaseCrs_;
  SegmentCounts start_;
  std::optional<GeoBox> openBox_;  // the corners of the data base at the open
  SegmentCounts committed_;  // what the header on the medium counts
  SegdbWriterLayer::Written committedLayer_;  // the layer at the last commit
  // The files' lengths when the lock was taken, or at the last commit: no
  // cut back goes below them.
  std::uint64_t indexBytes_ = 0;
  std::uint64_t coordinateBytes_ = 0;
  std::optional<SegdbWriterLayer::Written> transaction_;  // at StartTransaction
  std::unique_ptr<FileSystem> ownedFiles_;
  FileSystem& files_;
  BufferedFileSystem buffered_{files_};
  SegmentWriter database_{buffered_};
  std::unique_ptr<SegdbWriterLayer> layer_;
  bool begun_ = false;   // the files are open and locked
  bool unreadCommit_ = false;  // a commit since commit() last said so
  bool failed_ = false;  // begin() or a commit failed: nothing more may be written
  bool finished_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_APPEND_H_
