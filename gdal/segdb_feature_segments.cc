/*
 * Turns one feature at a time into runs of longitude and latitude points and three
 * single-precision numbers, ready for a write session. Creation options are parsed into rules
 * first; convert() then looks up the rules' fields, reads the numbers, linearises and transforms
 * the geometry, collects its parts and checks their range. The parts stay in one buffer until the
 * next convert(), so a caller writes them before it gives another feature. Field indexes, the
 * chosen transformation and the once-only warnings carry over between features. Refusals end in a
 * CPLError and a failure code, and a feature without points is skipped as a success.
 */
#include "gdal/segdb_feature_segments.h"

#include <cpl_string.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/format/mbf.h"
#include "database/format/records.h"

namespace talvik {
namespace {

// List, date and binary types are not numbers here: a rule whose field has such a type refuses any
// feature that holds a value in it.
bool isNumeric(OGRFieldType type) {
  return type == OFTInteger || type == OFTInteger64 || type == OFTReal;
}

// The fields that number the segments and their records, which every data
// base gives its segments as it stores them (a copy of a data base has
// them), and so are not lost.
bool isNumberingField(const char* name) {
  return EQUAL(name, "segment") || EQUAL(name, "first_record") || EQUAL(name, "last_record");
}

// Text that is no value: empty, or blanks only (an empty cell of a CSV file).
bool isBlank(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t') return false;
  }
  return true;
}

// A number as a single (nearest, ties to even) that an MBF single holds.
bool toStorableSingle(double number, float& single) {
  // The bound comes before the cast because converting a double beyond float's range is undefined
  // in C++. Within it the cast rounds silently: 16777217 (2^24 + 1) becomes 16777216. `single` may
  // already be overwritten when the answer is false.
  if (!(std::fabs(number) < 0x1p128)) return false;  // NaN too
  single = static_cast<float>(number);
  MbfSingle encoded;
  return toMbfSingle(single, encoded).ok();
}

// The shortest of %.15g and %.17g that reads back as the value.
std::string numberText(double value) {
  std::string text = CPLSPrintf("%.15g", value);
  // 0.1 reads back from 15 digits and prints as "0.1"; 0.1 + 0.2 would print as "0.3", which reads
  // back as another double, so it takes 17 digits.
  if (CPLAtof(text.c_str()) != value) text = CPLSPrintf("%.17g", value);
  return text;
}

// The role, already set in the rule, gives the option names: "aux1" looks for AUX1_FIELD and AUX1.
// With neither option the rule is left as it was, and resolveFields falls back to a field named
// like the role.
bool parseRule(CSLConstList options, ValueRule& rule) {
  const std::string upper = CPLString(rule.role).toupper();
  const char* field = CSLFetchNameValue(options, (upper + "_FIELD").c_str());
  const char* constant = CSLFetchNameValue(options, upper.c_str());
  if (field != nullptr && constant != nullptr) {
    CPLError(CE_Failure, CPLE_IllegalArg, "SEGDB: %s_FIELD and %s exclude each other",
             upper.c_str(), upper.c_str());
    return false;
  }
  if (field != nullptr) rule.fieldName = field;
  if (constant != nullptr) {
    float single = 0.0F;
    const CPLValueType type = CPLGetValueType(constant);
    // The type is tested first because CPLAtof reads a leading number and ignores the rest:
    // "12abc" would pass as 12.
    if (type == CPL_VALUE_STRING || !toStorableSingle(CPLAtof(constant), single)) {
      CPLError(CE_Failure, CPLE_IllegalArg,
               "SEGDB: %s=%s is not a number that a single-precision value can hold",
               upper.c_str(), constant);
      return false;
    }
    rule.constant = single;
  }
  return true;
}

}  // namespace

// Stops at the first role refused, so after false the later rules have not been read and `rules`
// is not to be used.
bool valueRulesFromOptions(CSLConstList options, ValueRules& rules) {
  return parseRule(options, rules.code) && parseRule(options, rules.aux1) &&
         parseRule(options, rules.aux2);
}

namespace {

// A copy of `crs` that takes coordinates longitude (or easting) first.
OGRSpatialReference* traditionalCopy(const OGRSpatialReference& crs) {
  // The clone starts with one reference, which belongs to the caller.
  OGRSpatialReference* copy = crs.Clone();
  copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return copy;
}

}  // namespace

bool layerTypeWritable(const char* name, OGRwkbGeometryType type) {
  // Flattening drops the Z and M variants, so a wkbPoint25D layer is refused like a wkbPoint one.
  // A wkbUnknown layer passes, and its geometries are judged feature by feature in geometryStep.
  const OGRwkbGeometryType flat = wkbFlatten(type);
  if (flat == wkbNone) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: layer %s has no geometry field: a segment data base holds lines and rings, "
             "and cannot store a table of attributes alone",
             name);
    return false;
  }
  if (flat == wkbPoint || flat == wkbMultiPoint) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: layer %s: a segment data base holds lines and rings, not %s geometries", name,
             OGRGeometryTypeToName(type));
    return false;
  }
  return true;
}

FeatureSegments::FeatureSegments(const OGRFeatureDefn& fields,
                                 const OGRSpatialReference* sourceCrs, ValueRules rules,
                                 const OGRSpatialReference* databaseCrs)
    : fields_(fields),
      databaseCrs_(databaseCrs != nullptr ? traditionalCopy(*databaseCrs)
                                          : new OGRSpatialReference()),
      sourceCrs_(sourceCrs != nullptr ? traditionalCopy(*sourceCrs) : nullptr),
      rules_(std::move(rules)) {
  if (databaseCrs == nullptr) {
    // The EPSG lookup needs PROJ's own data base and fails where that is not found; the well-known
    // name is the fallback.
    if (databaseCrs_->importFromEPSG(4326) != OGRERR_NONE) {
      databaseCrs_->SetWellKnownGeogCS("WGS84");
    }
    // EPSG:4326 declares latitude first. Without this strategy a transformation would put latitude
    // in x, which collectParts takes as the longitude.
    databaseCrs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
}

FeatureSegments::~FeatureSegments() {
  // Release gives up this object's reference only; a holder of databaseCrs() that took its own
  // reference keeps the CRS alive.
  databaseCrs_->Release();
  if (sourceCrs_ != nullptr) sourceCrs_->Release();
}

bool FeatureSegments::prepareTransformation() {
  // A layer without a CRS passes, with no transformation. The choice made here is reused for the
  // geometries that carry no CRS of their own.
  if (transformFrom(sourceCrs_)) return true;
  CPLError(CE_Failure, CPLE_NotSupported,
           "SEGDB: the layer's coordinates cannot be transformed to %s longitude and latitude, "
           "the coordinates of the data base",
           databaseCrs_->GetName());
  return false;
}

bool FeatureSegments::transformFrom(const OGRSpatialReference* crs) {
  const char* name = crs != nullptr && crs->GetName() != nullptr ? crs->GetName() : "";
  // Consecutive features in the same CRS share one transformation, instead of making one for every
  // feature.
  if (transformationChosen_ && crs == transformedCrs_ && transformedCrsName_ == name) return true;
  std::unique_ptr<OGRCoordinateTransformation> transformation;
  if (crs != nullptr) {
    const std::unique_ptr<OGRSpatialReference> from(traditionalCopy(*crs));
    // Both sides have the traditional axis order by now, so a source that is the data base's CRS
    // but declares latitude first needs no transformation.
    if (!from->IsSame(databaseCrs_)) {
      transformation.reset(OGRCreateCoordinateTransformation(from.get(), databaseCrs_));
      // Returns before a member is changed: the earlier CRS and its transformation stay a matching
      // pair.
      if (transformation == nullptr) return false;
    }
  }
  transformedCrs_ = crs;
  transformedCrsName_ = name;
  transformation_ = std::move(transformation);
  transformationChosen_ = true;
  return true;
}

// Gives -1 in three cases that valueOf tells apart: a constant, a named field the layer lacks, and
// no field named like the role. A lookup by role takes the first match of a usable type, so a date
// field called "code" is passed over; a field named by option is taken whatever its type.
void FeatureSegments::resolveFields() {
  auto resolve = [&](const ValueRule& rule) {
    if (rule.constant) return -1;
    if (!rule.fieldName.empty()) return fields_.GetFieldIndex(rule.fieldName.c_str());
    for (int i = 0; i < fields_.GetFieldCount(); ++i) {
      const OGRFieldDefn* field = fields_.GetFieldDefn(i);
      if (EQUAL(field->GetNameRef(), rule.role.c_str()) &&
          (isNumeric(field->GetType()) || field->GetType() == OFTString)) {
        return i;
      }
    }
    return -1;
  };
  codeField_ = resolve(rules_.code);
  aux1Field_ = resolve(rules_.aux1);
  aux2Field_ = resolve(rules_.aux2);
  fieldsResolved_ = true;
}

void FeatureSegments::warnOfUnstoredFields() {
  if (warnedFields_) return;
  warnedFields_ = true;
  std::string unstored;
  for (int i = 0; i < fields_.GetFieldCount(); ++i) {
    const char* name = fields_.GetFieldDefn(i)->GetNameRef();
    // Needs the indexes from resolveFields. A field called "code" is listed as unstored when
    // CODE=5 is given, because the constant leaves codeField_ at -1.
    if (i == codeField_ || i == aux1Field_ || i == aux2Field_ || isNumberingField(name)) continue;
    unstored += (unstored.empty() ? "" : ", ") + std::string(name);
  }
  if (unstored.empty()) return;
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: layer %s: fields not stored (a segment data base keeps a code and two aux "
           "values for each segment): %s",
           fields_.GetName(), unstored.c_str());
}

std::string FeatureSegments::featureName(const OGRFeature& feature) const {
  if (feature.GetFID() != OGRNullFID) return CPLSPrintf("feature " CPL_FRMT_GIB, feature.GetFID());
  // featuresGiven_ counts skipped and refused features too, and convert() raises it first, so the
  // number is that of the feature in hand, from 1.
  return CPLSPrintf("feature #" CPL_FRMT_GIB " (in the order given)", featuresGiven_);
}

// The fixed return value lets an OGRErr caller return the call itself; the callers that return
// bool or a pointer ignore it. The text goes in through %s, so a percent sign in a field's value
// is not read as a format.
OGRErr FeatureSegments::fail(const OGRFeature& feature, CPLErrorNum number,
                              const std::string& text) {
  CPLError(CE_Failure, number, "SEGDB: %s: %s", featureName(feature).c_str(), text.c_str());
  return OGRERR_FAILURE;
}

bool FeatureSegments::valueOf(const OGRFeature& feature, const ValueRule& rule, int field,
                               float& value) {
  // Every path that finds no value returns true with this 0: no matching field, a null or unset
  // field, blank text.
  value = 0.0F;
  if (rule.constant) {
    value = *rule.constant;
    return true;
  }
  if (field < 0) {
    // An unknown field name is reported only here, at a feature, since fields may still join the
    // layer after the options are read.
    if (rule.fieldName.empty()) return true;
    fail(feature, CPLE_AppDefined,
         CPLSPrintf("%s_FIELD=%s names no field of the layer",
                    CPLString(rule.role).toupper().c_str(), rule.fieldName.c_str()));
    return false;
  }
  if (!feature.IsFieldSetAndNotNull(field)) return true;
  const OGRFieldDefn* definition = fields_.GetFieldDefn(field);
  if (definition->GetType() == OFTString && isBlank(feature.GetFieldAsString(field))) return true;
  const char* name = definition->GetNameRef();
  double number = 0.0;
  if (isNumeric(definition->GetType())) {
    number = feature.GetFieldAsDouble(field);
  } else if (definition->GetType() == OFTString &&
             CPLGetValueType(feature.GetFieldAsString(field)) != CPL_VALUE_STRING) {
    number = CPLAtof(feature.GetFieldAsString(field));
  } else {
    fail(feature, CPLE_AppDefined,
         CPLSPrintf("field %s (the %s) holds '%s', which is not a number", name, rule.role.c_str(),
                    feature.GetFieldAsString(field)));
    return false;
  }
  if (!toStorableSingle(number, value)) {
    fail(feature, CPLE_AppDefined,
         CPLSPrintf("field %s (the %s) holds %s, beyond what a single-precision value holds",
                    name, rule.role.c_str(), numberText(number).c_str()));
    return false;
  }
  return true;
}

bool FeatureSegments::valuesOf(const OGRFeature& feature, Values& values) {
  return valueOf(feature, rules_.code, codeField_, values.code) &&
         valueOf(feature, rules_.aux1, aux1Field_, values.aux1) &&
         valueOf(feature, rules_.aux2, aux2Field_, values.aux2);
}

// The result points either at the feature's own geometry or into `owned`, so `owned` must outlive
// its use. Null means that the error has been reported.
const OGRGeometry* FeatureSegments::preparedGeometry(const OGRFeature& feature,
                                                      const OGRGeometry& geometry,
                                                      std::unique_ptr<OGRGeometry>& owned) {
  const OGRSpatialReference* crs = geometry.getSpatialReference();
  if (crs == nullptr) crs = sourceCrs_;
  // A null `crs` cannot fail here, which is why the message may use crs->GetName().
  if (!transformFrom(crs)) {
    fail(feature, CPLE_NotSupported,
         CPLSPrintf("its coordinates (%s) cannot be transformed to %s", crs->GetName(),
                    databaseCrs_->GetName()));
    return nullptr;
  }
  const OGRGeometry* prepared = &geometry;
  // Curves are made into lines before the transformation, while the arcs are still circular in
  // their own coordinates; transforming only an arc's defining points would describe a different
  // curve.
  if (geometry.hasCurveGeometry(TRUE)) {
    owned.reset(geometry.getLinearGeometry());
    if (owned == nullptr) {
      fail(feature, CPLE_AppDefined, "its curves cannot be made into lines");
      return nullptr;
    }
    prepared = owned.get();
  }
  if (transformation_ != nullptr) {
    // The geometry belongs to the client and transform() works in place, so it is copied first,
    // unless linearising has already made a copy.
    if (owned == nullptr) owned.reset(geometry.clone());
    if (owned->transform(transformation_.get()) != OGRERR_NONE) {
      fail(feature, CPLE_AppDefined,
           CPLSPrintf("its coordinates cannot be transformed to %s", databaseCrs_->GetName()));
      return nullptr;
    }
    prepared = owned.get();
  }
  return prepared;
}

OGRErr FeatureSegments::convert(const OGRFeature& feature, Values& values, bool& skipped) {
  ++featuresGiven_;
  // Keeps a refused or skipped feature from showing the previous one's segments. After a failure
  // parts() may hold some of the refused feature, so it is of use only after OGRERR_NONE.
  parts_.clear();
  if (!fieldsResolved_) resolveFields();
  // Comes after resolveFields, whose indexes tell the stored fields from the others.
  warnOfUnstoredFields();
  const OGRGeometry* geometry = feature.GetGeometryRef();
  // Decided before the values are read: a feature without a geometry is skipped even when its code
  // field holds text that would be refused.
  skipped = geometry == nullptr || geometry->IsEmpty();
  if (!skipped && !valuesOf(feature, values)) return OGRERR_FAILURE;
  if (!skipped) {
    if (const OGRErr refused = geometryStep(feature, *geometry, skipped); refused != OGRERR_NONE) {
      return refused;
    }
  }
  if (skipped) {
    parts_.clear();
    // The count doubles as the warned-already flag; once reportSkipped has set it back to 0, the
    // next skipped feature is warned of again.
    if (skipped_++ == 0) {
      CPLError(CE_Warning, CPLE_AppDefined,
               "SEGDB: %s is skipped: it has no geometry, or an empty one (and so is every later "
               "such feature)",
               featureName(feature).c_str());
    }
    return OGRERR_NONE;
  }
  return rangeStep(feature);
}

OGRErr FeatureSegments::geometryStep(const OGRFeature& feature, const OGRGeometry& geometry,
                                      bool& skipped) {
  if (!warnedZm_ && (geometry.Is3D() || geometry.IsMeasured())) {
    warnedZm_ = true;
    CPLError(CE_Warning, CPLE_AppDefined,
             "SEGDB: Z and M values are dropped: a segment data base holds latitude and "
             "longitude only");
  }
  std::unique_ptr<OGRGeometry> owned;
  const OGRGeometry* prepared = preparedGeometry(feature, geometry, owned);
  if (prepared == nullptr) return OGRERR_FAILURE;
  switch (collectParts(*prepared, parts_)) {
    case PartsOutcome::kLines:
      return OGRERR_NONE;
    case PartsOutcome::kEmpty:
      // Geometry that IsEmpty() let through can still yield no point; convert() then treats it
      // like a missing one.
      skipped = true;
      return OGRERR_NONE;
    case PartsOutcome::kOnePointLine:
      return fail(feature, CPLE_AppDefined, "it holds a line of one point; a segment needs two");
    case PartsOutcome::kNoLines:
      // Points only, such as a multi-point in a layer of unknown type: refused below, under the
      // type the client gave.
      break;
  }
  return fail(feature, CPLE_NotSupported,
              CPLSPrintf("it is a %s; a segment data base holds lines and rings",
                         OGRGeometryTypeToName(geometry.getGeometryType())));
}

// Tells two grades apart: a coordinate that cannot be encoded refuses the feature, while one that
// is merely no valid degree, such as longitude 200, is kept with a warning. All points are checked
// before the caller writes, so a refusal here leaves none of the feature's segments behind.
OGRErr FeatureSegments::rangeStep(const OGRFeature& feature) {
  bool outOfRange = false;
  for (const GeoPoint& p : parts_.allPoints()) {
    if (!inMbfDoubleRange(p.latitude) || !inMbfDoubleRange(p.longitude)) {
      return fail(feature, CPLE_AppDefined,
                  CPLSPrintf("the point %s %s cannot be stored (beyond 2^127, or not a number)",
                             numberText(p.longitude).c_str(), numberText(p.latitude).c_str()));
    }
    outOfRange = outOfRange || !inLatitudeRange(p.latitude) || !inLongitudeRange(p.longitude);
  }
  if (outOfRange && !warnedRange_) {
    warnedRange_ = true;
    CPLError(CE_Warning, CPLE_AppDefined,
             "SEGDB: %s has a point beyond longitude +-180 or latitude +-90%s",
             featureName(feature).c_str(),
             transformedCrs_ == nullptr ? " (it comes without a CRS: its coordinates are written "
                                          "as they stand)"
                                        : "");
  }
  return OGRERR_NONE;
}

void FeatureSegments::reportSkipped() {
  if (skipped_ == 0) return;
  CPLDebug("SEGDB", CPL_FRMT_GIB " features without a geometry, or with an empty one, were "
           "skipped", skipped_);
  // A later report counts only the features skipped since this one.
  skipped_ = 0;
}

}  // namespace talvik
