// Segments appended through GDAL to an existing data base opened for update
// (ogr2ogr -update -append GRID1.NDX coast.gpkg, GDAL_OF_UPDATE).
//
// Opening for update writes and locks nothing: QGIS opens every layer for
// update, and merely showing a data base must not stop a talvik run. The
// first segment to be written takes talvik's exclusive lock on both files
// (a data base another program holds is refused), checks under the lock
// that the header is still the one read at the open, and makes the header
// provisional. The new segments follow the last record the header counts
// (writing over any stale tail); closing the dataset writes the final
// header, with the counts added up and the corners widened to the new
// points. A commit (the dataset's FlushCache, the layer's SyncToDisk) writes
// that final header before the close and lets the lock go; features given
// after it begin a new round as the first did. An append that fails (the files, the record limit) puts the old
// header back, so that the data base is exactly what it was, the new
// records a stale tail behind it; only a crash in between leaves the
// provisional header.
#ifndef TALVIK_GDAL_SEGDB_APPEND_H_
#define TALVIK_GDAL_SEGDB_APPEND_H_

#include <ogrsf_frmts.h>

#include <memory>
#include <optional>
#include <string>

#include "database/buffered_file_system.h"
#include "database/segment_database.h"
#include "database/segment_reader.h"
#include "gdal/segdb_writer_layer.h"
#include "gdal/vsi_file_system.h"

namespace talvik {

class SegdbAppend {
 public:
  // `header` is the header read at the open, of a complete (or empty) data
  // base; `databaseCrs` (null: WGS 84) the coordinate system of its
  // longitudes and latitudes (the open option SRS), which what is appended
  // is transformed to.
  SegdbAppend(std::string indexPath, std::string coordinatePath, const DatabaseHeader& header,
              const OGRSpatialReference* databaseCrs = nullptr);
  ~SegdbAppend();  // finish()
  SegdbAppend(const SegdbAppend&) = delete;
  SegdbAppend& operator=(const SegdbAppend&) = delete;

  // The layer that appends features of another layer (ogr2ogr's CreateLayer
  // for a source layer of another name): nullptr, after a CE_Failure error,
  // for a layer that layerTypeWritable refuses, or a second one.
  OGRLayer* createLayer(const char* name, const OGRSpatialReference* crs, OGRwkbGeometryType type,
                        CSLConstList options);
  // A feature given to the data base's own layer, whose fields it has.
  OGRErr appendFeature(OGRFeature* feature, const OGRFeatureDefn& fields,
                       const OGRSpatialReference* crs);
  // Writes the final header, or puts the old one back after a failure;
  // nothing when no segment was written. A failure is a CE_Failure error.
  void finish();

  // What a commit did: nothing to make final, a new final header in the
  // files (readers of the data base must read it again), or a failure
  // (a CE_Failure error; the old header is back, nothing more is appended).
  enum class Commit { kNothing, kFinal, kFailed };
  // The final header of what was appended so far, as finish() writes it,
  // the files closed and the lock let go; a later feature begins again.
  Commit commit();

 private:
  // The first write: the lock, the header unchanged, the provisional header.
  bool begin();
  bool makeLayer(const char* name, const OGRSpatialReference* crs, OGRwkbGeometryType type,
                 ValueRules rules);
  void restoreHeader();
  // Ends the writes since begin(): the final header (true) or, after a
  // failure, the old header back (false); the files closed.
  bool endRound();
  // The header as the files hold it now; false when it cannot be read.
  bool readHeader(DatabaseHeader& header);

  std::string indexPath_;
  std::string coordinatePath_;
  DatabaseHeader header_;  // as read at the open, or as made final last
  std::optional<OGRSpatialReference> databaseCrs_;
  SegmentCounts start_;
  VsiFileSystem files_;
  BufferedFileSystem buffered_{files_};
  SegmentDatabase database_{buffered_};
  std::unique_ptr<SegdbWriterLayer> layer_;
  bool begun_ = false;
  bool failed_ = false;  // begin() or a commit failed: nothing more may be written
  bool finished_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_APPEND_H_
