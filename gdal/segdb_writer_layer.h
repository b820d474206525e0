// The layer through which GDAL writes a segment data base: every feature's
// lines and rings become segments (segdb_geometry.h), in the longitude and
// latitude of the data base's coordinate system (WGS 84 unless the data base
// was opened with another), with the segment code and aux values from fields
// or constants. Write-only: it reads no feature back.
//
// Coordinates are taken in the traditional GIS order (x the longitude or the
// easting), whatever axis order the coordinate system that comes with them
// declares, as GDAL's own drivers take them. A geometry that carries a
// coordinate system of its own is taken in that one, else in the layer's.
#ifndef TALVIK_GDAL_SEGDB_WRITER_LAYER_H_
#define TALVIK_GDAL_SEGDB_WRITER_LAYER_H_

#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/format/geo_box.h"
#include "database/segments/segment_writing.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_geometry.h"

namespace talvik {

// Where one of a segment's three numbers comes from: the field that the
// layer creation option <ROLE>_FIELD names, or the constant <ROLE>=value,
// or else a numeric or text field named like the role in any letter case,
// or else 0. A text field gives the number its text holds: other text fails
// the feature, and empty text counts as no value (0), as a null does.
struct ValueRule {
  std::string role;       // "code", "aux1", "aux2"
  std::string fieldName;  // from <ROLE>_FIELD, empty when not given
  std::optional<float> constant;
};

struct ValueRules {
  ValueRule code{"code", {}, {}};
  ValueRule aux1{"aux1", {}, {}};
  ValueRule aux2{"aux2", {}, {}};
};

// Reads the rules from the layer creation options; false, after a
// CE_Failure error, for a constant that is not a number a single holds, or
// for a role given both as field and as constant.
bool valueRulesFromOptions(CSLConstList options, ValueRules& rules);

// Whether a layer of `type` can be written: false, after a CE_Failure error
// (CPLE_NotSupported) naming the layer `name`, for points and multi-points
// and for a layer without a geometry field (wkbNone): a segment data base
// holds lines and rings. Asked by every CreateLayer of the driver.
bool layerTypeWritable(const char* name, OGRwkbGeometryType type);

// The transactions of the data base that a layer writes: its dataset's
// (segdb_append.h, segdb_create.h), which layers offer as their own.
class SegdbTransactions {
 public:
  virtual OGRErr startTransaction() = 0;
  virtual OGRErr commitTransaction() = 0;
  virtual OGRErr rollbackTransaction() = 0;

 protected:
  ~SegdbTransactions() = default;
};

class SegdbWriterLayer final : public OGRLayer {
 public:
  // Segments go behind `start` into `database`, which stays open while the
  // layer exists; messages name it `databaseName`. `sourceCrs` (may be null:
  // coordinates as they stand) is the CRS of the geometries the layer is
  // given; `databaseCrs` (null: WGS 84) the geographic CRS the data base's
  // longitudes and latitudes are in. Both are copied.
  // REQUIRES: layerTypeWritable(name, type).
  SegdbWriterLayer(const std::string& name, OGRwkbGeometryType type,
                   const OGRSpatialReference* sourceCrs, ValueRules rules,
                   SegmentWriter& database, SegmentCounts start, std::string databaseName,
                   const OGRSpatialReference* databaseCrs = nullptr);
  ~SegdbWriterLayer() override;
  SegdbWriterLayer(const SegdbWriterLayer&) = delete;
  SegdbWriterLayer& operator=(const SegdbWriterLayer&) = delete;

  // False, after a CE_Failure error, when the layer's CRS cannot be
  // transformed to the data base's. Called once after construction.
  bool prepareTransformation();

  OGRFeatureDefn* GetLayerDefn() SEGDB_CONST_3_12 override { return definition_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  GIntBig GetFeatureCount(int) override;
  // OLCSequentialWrite and OLCCreateField, OLCTransactions when it has
  // them; no curves, Z or M (GDAL makes curves lines and drops M before a
  // feature comes; Z is dropped here).
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // Every field is taken into the definition; only the code and aux fields
  // are stored (the others are named in one warning, at the first feature).
#if SEGDB_GDAL_3_9
  OGRErr CreateField(const OGRFieldDefn* field, int approxOk) override;
#else
  OGRErr CreateField(OGRFieldDefn* field, int approxOk) override;
#endif

  // Runs once, before the first segment is written; false (after a
  // CE_Failure error) refuses that feature and every later one.
  void beforeFirstWrite(std::function<bool()> hook) { beforeFirstWrite_ = std::move(hook); }
  // The fields of another layer, whose features this one is given.
  void takeFields(const OGRFeatureDefn& fields);

  // The layer's transactions are `transactions`' (OLCTransactions), which
  // outlives the layer.
  void transactionsThrough(SegdbTransactions* transactions) { transactions_ = transactions; }
  OGRErr StartTransaction() override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;

  // What the layer has written: a transaction's starting point.
  struct Written {
    SegmentCounts counts;
    std::optional<GeoBox> box;
    GIntBig features = 0;
  };
  Written written() const { return {appender_.counts(), box_, featuresWritten_}; }
  // Back to what `written` gave (a rollback): the next segment goes behind
  // its counts, over whatever was written since.
  void goBackTo(const Written& written);
  // Refuses every later feature (a commit failed).
  void stopWriting() { broken_ = true; }

  // What the data base holds after the layer's segments.
  const SegmentCounts& counts() const { return appender_.counts(); }
  // The box of every point the layer wrote (the header's corners); none
  // before its first.
  const std::optional<GeoBox>& box() const { return box_; }
  // A failure of the files or the record limit: the data base must stay
  // unfinished, and nothing more is written.
  bool broken() const { return broken_; }
  // Features skipped for an empty or null geometry: the first is warned of
  // when it is given (a warning at the close would read as a failure of the
  // close to some clients), the count only in the debug output.
  void reportSkipped();

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  struct SegmentValues {
    float code = 0.0F, aux1 = 0.0F, aux2 = 0.0F;
  };
  // What CreateFeature does, in its steps: the values, the geometry (its
  // segments into parts_), the range of its points, the write. Each step
  // fails its feature with a CE_Failure error naming it.
  OGRErr createFeature(OGRFeature* feature);
  // The feature's three numbers; false after a CE_Failure error naming the
  // feature and the field.
  bool valuesOf(const OGRFeature& feature, SegmentValues& values);
  bool valueOf(const OGRFeature& feature, const ValueRule& rule, int field, float& value);
  void resolveFields();
  // One warning, at the first feature, naming the fields that are not stored.
  void warnOfUnstoredFields();
  // The feature's segments into parts_: OGRERR_NONE with `skipped` set for a
  // geometry without points, OGRERR_FAILURE after an error.
  OGRErr geometryStep(const OGRFeature& feature, const OGRGeometry& geometry, bool& skipped);
  // The feature's points can be stored; a warning (once) for a point beyond
  // longitude +-180 or latitude +-90.
  OGRErr rangeStep(const OGRFeature& feature);
  // Writes the segments of parts_ behind the last and gives the feature the
  // number of its first segment as its FID; a failure of the files or the
  // record limit breaks the layer (broken()).
  OGRErr writeStep(OGRFeature& feature, const SegmentValues& values);
  // The feature's geometry in the data base's CRS, linear; nullptr after an
  // error.
  const OGRGeometry* preparedGeometry(const OGRFeature& feature, const OGRGeometry& geometry,
                                      std::unique_ptr<OGRGeometry>& owned);
  // Makes transformation_ take coordinates in `crs` (null: as they stand) to
  // the data base's CRS; false when they cannot be.
  bool transformFrom(const OGRSpatialReference* crs);
  // "feature 17" by its FID, or "feature #3 (in the order given)" without one.
  std::string featureName(const OGRFeature& feature) const;
  OGRErr fail(const OGRFeature& feature, CPLErrorNum number, const std::string& text);
  OGRErr breakDown(const std::string& text);

  OGRFeatureDefn* definition_;
  OGRSpatialReference* databaseCrs_;  // longitude first
  OGRSpatialReference* sourceCrs_;    // the layer's (may be null), longitude (easting) first
  // The CRS transformation_ starts from (null: coordinates as they stand),
  // as last given: its address, only compared (clients own it, and may free
  // it), and its name, which another CRS made at that address would not
  // share. The transformation is null when none is needed.
  const OGRSpatialReference* transformedCrs_ = nullptr;
  std::string transformedCrsName_;
  bool transformationChosen_ = false;
  std::unique_ptr<OGRCoordinateTransformation> transformation_;
  ValueRules rules_;
  int codeField_ = -1, aux1Field_ = -1, aux2Field_ = -1;
  bool fieldsResolved_ = false;
  SegmentAppender appender_;
  std::string databaseName_;
  SegmentParts parts_;
  std::optional<GeoBox> box_;
  GIntBig featuresWritten_ = 0;
  GIntBig skipped_ = 0;
  GIntBig featuresGiven_ = 0;
  bool warnedZm_ = false;
  bool warnedRange_ = false;
  bool warnedFields_ = false;
  bool broken_ = false;
  std::function<bool()> beforeFirstWrite_;
  SegdbTransactions* transactions_ = nullptr;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_WRITER_LAYER_H_
