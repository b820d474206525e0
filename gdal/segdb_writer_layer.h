// The layer through which GDAL writes a segment data base: every feature's
// lines and rings become segments (segdb_geometry.h), in WGS 84 longitude and
// latitude, with the segment code and aux values from fields or constants.
// Write-only: it reads no feature back.
#ifndef TALVIK_GDAL_SEGDB_WRITER_LAYER_H_
#define TALVIK_GDAL_SEGDB_WRITER_LAYER_H_

#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/geo_box.h"
#include "database/segment_writing.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_geometry.h"

namespace talvik {

// Where one of a segment's three numbers comes from: the field that the
// layer creation option <ROLE>_FIELD names, or the constant <ROLE>=value,
// or else a numeric field named like the role in any letter case, or else
// 0.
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

// The points of everything written so far: the corners of the header.
struct WrittenBox {
  bool any = false;
  double south = 0.0, north = 0.0, west = 0.0, east = 0.0;
  void merge(const WrittenBox& other);
  // North-west, south-west, south-east, north-east; all zero when empty.
  CornerTable corners() const;
  static WrittenBox of(const GeoBox& box);
  static WrittenBox ofCorners(const CornerTable& corners);
};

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
  // given.
  SegdbWriterLayer(const std::string& name, OGRwkbGeometryType type,
                   const OGRSpatialReference* sourceCrs, ValueRules rules,
                   SegmentDatabase& database, SegmentCounts start, std::string databaseName);
  ~SegdbWriterLayer() override;
  SegdbWriterLayer(const SegdbWriterLayer&) = delete;
  SegdbWriterLayer& operator=(const SegdbWriterLayer&) = delete;

  // False, after a CE_Failure error, when the CRS cannot be transformed to
  // WGS 84. Called once after construction.
  bool prepareTransformation();

  OGRFeatureDefn* GetLayerDefn() SEGDB_CONST_3_12 override { return definition_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  GIntBig GetFeatureCount(int) override;
  // OLCSequentialWrite, OLCCreateField, OLCCurveGeometries, OLCZGeometries,
  // OLCTransactions when it has them.
  int TestCapability(const char* capability) SEGDB_CONST_3_12 override;
  // Every field is taken into the definition; only the code and aux fields
  // are stored.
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
    WrittenBox box;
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
  const WrittenBox& box() const { return box_; }
  // A failure of the files or the record limit: the data base must stay
  // unfinished, and nothing more is written.
  bool broken() const { return broken_; }
  // The closing warnings: features skipped for an empty or null geometry.
  void reportSkipped();

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  // The feature's three numbers; false after a CE_Failure error naming the
  // feature and the field.
  OGRErr createFeature(OGRFeature* feature);
  bool valuesOf(const OGRFeature& feature, float& code, float& aux1, float& aux2);
  bool valueOf(const OGRFeature& feature, const ValueRule& rule, int field, float& value);
  void resolveFields();
  // The feature's geometry in WGS 84, linear; nullptr after an error.
  const OGRGeometry* preparedGeometry(const OGRFeature& feature, const OGRGeometry& geometry,
                                      std::unique_ptr<OGRGeometry>& owned);
  // "feature 17" by its FID, or "feature #3 (in the order given)" without one.
  std::string featureName(const OGRFeature& feature) const;
  OGRErr fail(const OGRFeature& feature, CPLErrorNum number, const std::string& text);
  OGRErr breakDown(const std::string& text);

  OGRFeatureDefn* definition_;
  OGRSpatialReference* wgs84_;
  std::unique_ptr<OGRSpatialReference> sourceCrs_;
  std::unique_ptr<OGRCoordinateTransformation> transformation_;
  ValueRules rules_;
  int codeField_ = -1, aux1Field_ = -1, aux2Field_ = -1;
  bool fieldsResolved_ = false;
  SegmentAppender appender_;
  std::string databaseName_;
  SegmentParts parts_;
  WrittenBox box_;
  GIntBig featuresWritten_ = 0;
  GIntBig skipped_ = 0;
  GIntBig featuresGiven_ = 0;
  bool warnedZm_ = false;
  bool warnedRange_ = false;
  bool broken_ = false;
  std::function<bool()> beforeFirstWrite_;
  SegdbTransactions* transactions_ = nullptr;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_WRITER_LAYER_H_
