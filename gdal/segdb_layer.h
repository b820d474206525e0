// The one layer of a segment data base: a LineString feature per segment, in
// WGS 84 longitude/latitude, FID the segment number.
#ifndef TALVIK_GDAL_SEGDB_LAYER_H_
#define TALVIK_GDAL_SEGDB_LAYER_H_

#include <ogrsf_frmts.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/segment_reader.h"

namespace talvik {

// Fields, in this order.
enum SegdbField : int {
  kSegmentField,      // "segment", Integer: the segment number
  kCodeField,         // "code", Real: the segment code
  kFirstRecordField,  // "first_record", Integer: first point record
  kLastRecordField,   // "last_record", Integer: last point record
  kAux1Field,         // "aux1", Real
  kAux2Field,         // "aux2", Real
};

class SegdbLayer final : public OGRLayer, public OGRGetNextFeatureThroughRaw<SegdbLayer> {
  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(SegdbLayer)

 public:
  // REQUIRES: reader != nullptr.
  SegdbLayer(const std::string& name, std::unique_ptr<SegmentReader> reader);
  ~SegdbLayer() override;
  SegdbLayer(const SegdbLayer&) = delete;
  SegdbLayer& operator=(const SegdbLayer&) = delete;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override;
  // Segment fid straight from its index entry, whatever the stream does;
  // nullptr for a number outside 1 to the segment count, and with a
  // CE_Failure error for a segment that cannot be read. Like every entry
  // point here that can allocate, it lets no exception out into GDAL
  // (exception_barrier.h).
  OGRFeature* GetFeature(GIntBig fid) override;
  // Without filters, the segment count from the header (cut to the index
  // records the file holds).
  GIntBig GetFeatureCount(int force) override;
  // The box of the corners when every point lies within it, else the box of
  // the points. Without `force` the corners are trusted when they form a
  // rectangle; with it the points are checked once (one pass, which rewinds
  // the stream).
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
  OGRErr GetExtent(int geometryField, OGREnvelope* extent, int force) override;
  // OLCRandomRead always; OLCFastFeatureCount without filters;
  // OLCFastGetExtent once the points have been checked and all lie within
  // the corners (the extent is then the corners').
  int TestCapability(const char* capability) override;
  // Another coordinate system for the layer and every feature from now on
  // (an open option); its axis mapping is taken as it is.
  void assumeSpatialReference(const OGRSpatialReference& srs) { *spatialReference_ = srs; }

 private:
  OGRFeature* GetNextRawFeature();
  OGRFeature* nextFeature();
  // The feature of an entry the reader accepted, its points read from the
  // reader as they come (line_form.h decides the geometry of a segment of
  // one point or of none). Not ok when they cannot all be read.
  ReadStatus readFeature(const SegmentEntry& entry, OGRFeature*& feature);
  // A segment the stream cannot read: a warning naming file and record,
  // up to a limit per pass.
  void warnUnreadable(const ReadStatus& status);
  bool cornersFormRectangle() const;
  OGREnvelope cornerBox() const;
  // One pass over every point: whether all lie within the corners' box, and
  // their box.
  void checkPoints();

  OGRFeatureDefn* definition_;
  OGRSpatialReference* spatialReference_;
  std::unique_ptr<SegmentReader> reader_;
  int warningsThisPass_ = 0;
  bool streamFailed_ = false;  // a refused read ended the stream

  struct PointCheck {
    bool withinCorners = true;
    bool anyPoint = false;
    OGREnvelope box;
  };
  std::optional<PointCheck> pointCheck_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_LAYER_H_
