// How the driver turns features into segments: every feature's lines and
// rings become segments (segdb_geometry.h), in the longitude and latitude of
// the data base's coordinate system (WGS 84 unless the data base was opened
// with another), with the segment code and aux values from fields or
// constants.
//
// Coordinates are taken in the traditional GIS order (x the longitude or the
// easting), whatever axis order the coordinate system that comes with them
// declares, as GDAL's own drivers take them. A geometry that carries a
// coordinate system of its own is taken in that one, else in the layer's.
#ifndef TALVIK_GDAL_SEGDB_FEATURE_SEGMENTS_H_
#define TALVIK_GDAL_SEGDB_FEATURE_SEGMENTS_H_

#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <optional>
#include <string>

#include "database/format/geo_box.h"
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

// What a feature becomes in a segment data base: its lines and rings as
// segments (segdb_geometry.h) in the data base's longitude and latitude, and
// the three numbers of each. The layer that writes asks for the segments of
// each feature in turn and hands them to its write session; nothing here
// writes.
class FeatureSegments {
 public:
  // `fields` is the writing layer's definition, which outlives this (its
  // fields may grow: fieldsChanged). `sourceCrs` (may be null: coordinates
  // as they stand) is the CRS of the geometries given; `databaseCrs` (null:
  // WGS 84) the geographic CRS of the data base. Both are copied.
  FeatureSegments(const OGRFeatureDefn& fields, const OGRSpatialReference* sourceCrs,
                  ValueRules rules, const OGRSpatialReference* databaseCrs = nullptr);
  ~FeatureSegments();
  FeatureSegments(const FeatureSegments&) = delete;
  FeatureSegments& operator=(const FeatureSegments&) = delete;

  // False, after a CE_Failure error, when the layer's CRS cannot be
  // transformed to the data base's. Asked once, before the first feature.
  bool prepareTransformation();
  // The data base's CRS, longitude first (the written layer's own).
  OGRSpatialReference* databaseCrs() const { return databaseCrs_; }
  // A field joined the definition: the value fields are looked up again.
  void fieldsChanged() { fieldsResolved_ = false; }

  struct Values {
    float code = 0.0F, aux1 = 0.0F, aux2 = 0.0F;
  };
  // The feature's segments (parts()) and their numbers: OGRERR_NONE, with
  // `skipped` set for a feature without points (the first such is warned
  // of); OGRERR_FAILURE after a CE_Failure error naming the feature.
  OGRErr convert(const OGRFeature& feature, Values& values, bool& skipped);
  // The segments of the feature converted last.
  const SegmentParts& parts() const { return parts_; }
  // "feature 17" by its FID, or "feature #3 (in the order given)" without one.
  std::string featureName(const OGRFeature& feature) const;
  // The count of the skipped features, in the debug output.
  void reportSkipped();

 private:
  bool valuesOf(const OGRFeature& feature, Values& values);
  bool valueOf(const OGRFeature& feature, const ValueRule& rule, int field, float& value);
  void resolveFields();
  // One warning, at the first feature, naming the fields that are not stored.
  void warnOfUnstoredFields();
  OGRErr geometryStep(const OGRFeature& feature, const OGRGeometry& geometry, bool& skipped);
  // The feature's points can be stored; a warning (once) for a point beyond
  // longitude +-180 or latitude +-90.
  OGRErr rangeStep(const OGRFeature& feature);
  const OGRGeometry* preparedGeometry(const OGRFeature& feature, const OGRGeometry& geometry,
                                      std::unique_ptr<OGRGeometry>& owned);
  // Makes transformation_ take coordinates in `crs` (null: as they stand) to
  // the data base's CRS; false when they cannot be.
  bool transformFrom(const OGRSpatialReference* crs);
  OGRErr fail(const OGRFeature& feature, CPLErrorNum number, const std::string& text);

  const OGRFeatureDefn& fields_;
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
  SegmentParts parts_;
  GIntBig skipped_ = 0;
  GIntBig featuresGiven_ = 0;
  bool warnedZm_ = false;
  bool warnedRange_ = false;
  bool warnedFields_ = false;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_FEATURE_SEGMENTS_H_
