// The one layer of a segment data base: a LineString feature per segment, in
// WGS 84 longitude/latitude, FID the segment number, and the segment's
// fields (segment_fields.h: whole ones Integer, the others Real).
//
// A writable layer (a data base opened for update, or a new one) also turns
// the features it is given into segments (segdb_feature_segments.h) and
// hands them down to its write session (segdb_write_session.h), which it
// owns: the transactions, the commits and the close are the session's.
#ifndef TALVIK_GDAL_SEGDB_LAYER_H_
#define TALVIK_GDAL_SEGDB_LAYER_H_

#include <ogrsf_frmts.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/format/segment_fields.h"
#include "database/segments/entry_run.h"
#include "database/segments/segment_reader.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_feature_segments.h"
#include "gdal/segdb_line_points.h"
#include "gdal/segdb_spatial_index.h"
#include "gdal/segdb_write_session.h"

namespace talvik {

// The list SetIgnoredFields takes, whatever GDAL's version spells it
// (const char** in older ones, CSLConstList in newer).
template <typename Method>
struct ListOfSetIgnoredFields;
template <typename Result, typename Class, typename List>
struct ListOfSetIgnoredFields<Result (Class::*)(List)> {
  using type = List;
};
using IgnoredFieldList = ListOfSetIgnoredFields<decltype(&OGRLayer::SetIgnoredFields)>::type;

class SegdbLayer final : public OGRLayer {
 public:
  // The layer of the data base `reader` reads; without a reader, a new
  // layer, which reads nothing and has no fields until CreateField.
  SegdbLayer(const std::string& name, std::unique_ptr<SegmentReader> reader);
  ~SegdbLayer() override;
  SegdbLayer(const SegdbLayer&) = delete;
  SegdbLayer& operator=(const SegdbLayer&) = delete;

  OGRFeatureDefn* GetLayerDefn() SEGDB_CONST_3_12 override { return definition_; }
  void ResetReading() override;
  // The segments in index order that pass the filters; those that cannot be
  // read are left out with a warning. Ignored fields are not set; with the
  // geometry ignored no coordinate record is read, unless a spatial filter
  // needs the points (the features then come without geometry).
  OGRFeature* GetNextFeature() override;
  // Without filters, straight to segment index + 1 (the segments that
  // cannot be read keep their places); with filters, GDAL's walk through the
  // features that pass them. OGRERR_FAILURE beyond the last segment.
  OGRErr SetNextByIndex(GIntBig index) override;
  // The first spatial filter builds the spatial index (one pass over the
  // points, the one GetExtent with `force` makes); every pass under a
  // spatial filter reads only the segments of the runs whose box meets the
  // filter's.
#if SEGDB_GDAL_3_11
  OGRErr ISetSpatialFilter(int geometryField, const OGRGeometry* filter) override;
#else
  void SetSpatialFilter(OGRGeometry* filter) override;
  void SetSpatialFilter(int geometryField, OGRGeometry* filter) override;
#endif
  // GDAL's, and the fields and geometry it leaves out noted for the reads.
  OGRErr SetIgnoredFields(IgnoredFieldList fields) override;
  // "FID = n" and "segment = n" read segment n alone.
  OGRErr SetAttributeFilter(const char* query) override;
  // Segment fid straight from its index entry, whatever the stream does;
  // nullptr for a number outside 1 to the segment count, and with a
  // CE_Failure error for a segment that cannot be read. Like every entry
  // point here that can allocate, it lets no exception out into GDAL
  // (exception_barrier.h).
  OGRFeature* GetFeature(GIntBig fid) override;
  // Without filters: the header's segment count where the files hold what
  // the header counts, else the segments whose index entries can be read
  // (counted once, from the index file alone). With filters, the features
  // that pass them.
  GIntBig GetFeatureCount(int force) override;
  // The box of the corners when every point lies within it, else the box of
  // the points. Without `force` the corners are trusted when they form a
  // rectangle; with it the points are checked once (one pass, which builds
  // the spatial index on the way).
#if SEGDB_GDAL_3_11
  OGRErr IGetExtent(int geometryField, OGREnvelope* extent, bool force) override;
#else
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
  OGRErr GetExtent(int geometryField, OGREnvelope* extent, int force) override;
#endif
  // OLCRandomRead, OLCFastSpatialFilter and OLCIgnoreFields always;
  // OLCSequentialWrite and OLCCreateField in update mode;
  // OLCFastFeatureCount without filters where the files hold what the header
  // counts, and for a filter that names one segment; OLCFastSetNextByIndex
  // without filters; OLCFastGetExtent once the points have been checked and
  // all lie within the corners (the extent is then the corners');
  // OLCFastGetArrowStream without an attribute filter, with one that names
  // one segment, and from GDAL 3.8 on with any.
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // In update mode: a field of the features to come (QGIS's "append, add
  // fields", ogr2ogr -addfields) joins the layer's definition, so that
  // they can carry it; only code, aux1 and aux2 are stored (the appending
  // layer warns of the others). Refused in read-only mode.
#if SEGDB_GDAL_3_9
  OGRErr CreateField(const OGRFieldDefn* field, int approxOk) override;
#else
  OGRErr CreateField(OGRFieldDefn* field, int approxOk) override;
#endif
  // Makes the layer write through `session`: the features it is given
  // come in `sourceCrs` (null: the layer's own), their numbers by `rules`;
  // a new layer's geometry type is `type`. False, after a CE_Failure error,
  // when their coordinates cannot be transformed to the layer's.
  bool makeWritable(std::unique_ptr<SegdbWriteSession> session, OGRwkbGeometryType type,
                    const OGRSpatialReference* sourceCrs, ValueRules rules);
  // The write session; null for a read-only layer.
  SegdbWriteSession* session() { return session_.get(); }
  // In update mode: the commit of the work written outside a transaction
  // (SegdbWriteSession::flush); when it made a new header, the layer reads
  // the data base again as it now stands: the header, the extent, the
  // spatial index and the counts are those of the new header, and reading
  // starts over. Between commits reads see the data base as last committed.
  // OGRERR_FAILURE after a CE_Failure error.
  OGRErr SyncToDisk() override;
  // The session's transactions (OLCTransactions); a commit is followed by
  // reading the data base again.
  OGRErr StartTransaction() override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;
  // After a commit of the session: reads the data base again (see
  // SyncToDisk). False after a CE_Failure error.
  bool readCommitted();
  // Another coordinate system for the layer and every feature from now on
  // (an open option); its axis mapping is taken as it is.
  void assumeSpatialReference(const OGRSpatialReference& srs) { *spatialReference_ = srs; }

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;
  // The Arrow stream straight from the records (segdb_arrow_stream.h), on
  // the pass GetNextFeature takes; an attribute filter that names no one
  // segment evaluated by GDAL on each batch (from 3.8 on, where the batch
  // holds the columns it reads). GDAL's generic stream for other attribute
  // filters and for options the native one does not serve
  // (segdb_layer_arrow.cc).
  int GetNextArrowArray(struct ArrowArrayStream* stream, struct ArrowArray* out) override;

 private:
  // The work of ICreateFeature, behind the barrier.
  OGRErr writeFeature(OGRFeature& feature);
  std::unique_ptr<SegdbWriteSession> session_;
  std::unique_ptr<FeatureSegments> featureSegments_;
  OGRErr extentOf(OGREnvelope* extent, bool force);
  OGRFeature* nextFeature();
  // The segments a pass visits under the current filters.
  void planPass();
  // The feature of an entry the reader accepted, its points read from the
  // reader as they come (line_form.h decides the geometry of a segment of
  // one point or of none) unless the geometry is ignored and no spatial
  // filter needs them. Not ok when they cannot all be read; ok with no
  // feature for a segment that the spatial filter's box does not meet, when
  // `filtered`.
  ReadStatus readFeature(const SegmentEntry& entry, bool filtered, OGRFeature*& feature);
  // The entry's line, its points decoded into it as they are read
  // (segdb_line_points.h), and their box merged into `box` unless null;
  // null for a segment without points (with a warning).
  ReadStatus readLine(const SegmentEntry& entry, OGREnvelope* box,
                      std::unique_ptr<OGRLineString>& line);
  // A segment the stream cannot read: a warning naming file and record,
  // up to a limit per pass.
  void warnUnreadable(const ReadStatus& status);
  bool cornersFormRectangle() const;
  OGREnvelope cornerBox() const;
  // One pass over every point, once: whether all lie within the corners'
  // box, their box, and the spatial index (none when a read is refused).
  void checkPoints();
  // Segments whose index entries can be read.
  std::uint64_t readableEntries();
  // A new reader over the same files and everything built from the old one
  // dropped; false after a CE_Failure error (the old reader stays).
  bool reopenReader();

  OGRFeatureDefn* definition_;
  OGRSpatialReference* spatialReference_;
  std::unique_ptr<SegmentReader> reader_;
  EntryRun entries_;  // the stream's entries, decoded a run at a time
  int warningsThisPass_ = 0;
  bool streamFailed_ = false;  // a refused read ended the stream
  bool countsHeld_;            // the files hold what the header counts
  // The definition's ignored fields and geometry, as SetIgnoredFields left
  // them, for every feature read (GDAL tells applications to set them
  // through it, not on the definition).
  void noteIgnoredFields();
  bool geometryIgnored_ = false;
  bool fieldIgnored_[kSegmentFieldCount] = {};
  // The feature read last lies within the spatial filter, which is its own
  // box.
  bool boxWithinFilter_ = false;
  // Reads the points of each line.
  LinePoints points_;

  // The pass: segment next_ of ranges_[rangeAt_] comes next.
  std::vector<SegmentRange> ranges_;
  bool planned_ = false;  // ranges_ follows the current filters
  std::size_t rangeAt_ = 0;
  std::uint64_t next_ = 1;
  std::optional<GIntBig> namedSegment_;  // by the attribute filter
  std::unique_ptr<SegmentRunIndex> index_;
  std::optional<std::uint64_t> readableEntries_;

  struct PointCheck {
    bool withinCorners = true;
    bool anyPoint = false;
    OGREnvelope box;
  };
  std::optional<PointCheck> pointCheck_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_LAYER_H_
