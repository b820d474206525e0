/*
 * Takes OGR features and writes their lines and rings as segments in WGS 84 longitude and
 * latitude. createFeature() works out the feature's three values, straightens and transforms its
 * geometry, collects its parts and checks them all before it hands the first one to appender_. So
 * a feature that is refused leaves nothing written, and the layer goes on; a failure while writing
 * sets broken_ and ends it. prepareTransformation() must run before the first feature if the layer
 * has a CRS of its own, since without a transformation the coordinates are written as they come.
 * Transactions are passed on to transactions_ where there is one.
 */
#include "gdal/segdb_writer_layer.h"

#include <cpl_string.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/mbf.h"
#include "database/records.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_failure_text.h"

namespace talvik {
namespace {

bool isNumeric(OGRFieldType type) {
  return type == OFTInteger || type == OFTInteger64 || type == OFTReal;
}

// A number as a single (nearest, ties to even) that an MBF single holds.
bool toStorableSingle(double number, float& single) {
  // Written as a negated comparison so that infinities and NaN fail it. It comes before the cast
  // because converting a double outside the range of float is undefined; toMbfSingle then decides
  // on what is left.
  if (!(std::fabs(number) < 0x1p128)) return false;  // NaN too
  single = static_cast<float>(number);
  MbfSingle encoded;
  return toMbfSingle(single, encoded).ok();
}

// The shortest of %.15g and %.17g that reads back as the value.
std::string numberText(double value) {
  // 0.1 reads back from 15 digits and stays "0.1". The sum 0.1 + 0.2 prints as 0.3, which reads
  // back as another value, so it becomes 0.30000000000000004.
  std::string text = CPLSPrintf("%.15g", value);
  if (CPLAtof(text.c_str()) != value) text = CPLSPrintf("%.17g", value);
  return text;
}

// Reads the two options of one rule: a role spelled "code" has CODE_FIELD, naming a field, and
// CODE, a constant. With neither given the rule stays as it was, and resolveFields() looks for a
// field named like the role.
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
    // The type is tested first because CPLAtof turns text that is no number into 0, which would
    // pass as a value.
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

// Stops at the first rule that is wrong, so one error is reported; the rules before it are already
// filled in by then.
bool valueRulesFromOptions(CSLConstList options, ValueRules& rules) {
  return parseRule(options, rules.code) && parseRule(options, rules.aux1) &&
         parseRule(options, rules.aux2);
}

void WrittenBox::merge(const WrittenBox& other) {
  if (!other.any) return;
  // A box without points has no meaningful bounds, so the other is taken whole instead of being
  // compared with them. Otherwise latitudes 50 to 52 merged with 48 to 51 give 48 to 52.
  if (!any) {
    *this = other;
    return;
  }
  south = std::min(south, other.south);
  north = std::max(north, other.north);
  west = std::min(west, other.west);
  east = std::max(east, other.east);
}

CornerTable WrittenBox::corners() const {
  if (!any) return CornerTable{};
  // The corners run from the north-west through south-west and south-east to north-east, each as
  // latitude, longitude.
  return CornerTable{{{north, west}, {south, west}, {south, east}, {north, east}}};
}

WrittenBox WrittenBox::of(const GeoBox& box) {
  return WrittenBox{true, box.south, box.north, box.west, box.east};
}

WrittenBox WrittenBox::ofCorners(const CornerTable& corners) { return of(boxOfCorners(corners)); }

SegdbWriterLayer::SegdbWriterLayer(const std::string& name, OGRwkbGeometryType type,
                                   const OGRSpatialReference* sourceCrs, ValueRules rules,
                                   SegmentDatabase& database, SegmentCounts start,
                                   std::string databaseName)
    : definition_(new OGRFeatureDefn(name.c_str())),
      wgs84_(new OGRSpatialReference()),
      sourceCrs_(sourceCrs != nullptr ? sourceCrs->Clone() : nullptr),
      rules_(std::move(rules)),
      appender_(database, start),
      databaseName_(std::move(databaseName)) {
  SetDescription(definition_->GetName());
  // A new OGRFeatureDefn starts with a reference count of 0, so the layer takes its own reference
  // here, which the destructor releases. A new OGRSpatialReference starts at 1, which is why
  // wgs84_ needs no such call.
  definition_->Reference();
  definition_->SetGeomType(type);
  // Looking up an EPSG code needs PROJ's database; the well-known name serves when that fails.
  if (wgs84_->importFromEPSG(4326) != OGRERR_NONE) wgs84_->SetWellKnownGeogCS("WGS84");
  // EPSG:4326 puts latitude first. This strategy makes the data order longitude, latitude, so x is
  // the longitude throughout.
  wgs84_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  definition_->GetGeomFieldDefn(0)->SetSpatialRef(wgs84_);
}

SegdbWriterLayer::~SegdbWriterLayer() {
  definition_->Release();
  wgs84_->Release();
}

bool SegdbWriterLayer::prepareTransformation() {
  if (sourceCrs_ == nullptr) return true;
  // The same CRS is not enough: data on WGS 84 in the order latitude, longitude has another axis
  // mapping and must go through the transformation, which swaps the two.
  if (sourceCrs_->IsSame(wgs84_) &&
      sourceCrs_->GetDataAxisToSRSAxisMapping() == wgs84_->GetDataAxisToSRSAxisMapping()) {
    return true;  // already longitude, latitude on WGS 84
  }
  transformation_.reset(OGRCreateCoordinateTransformation(sourceCrs_.get(), wgs84_));
  if (transformation_ == nullptr) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "SEGDB: the layer's coordinates cannot be transformed to WGS 84 longitude and "
             "latitude, the coordinates of a segment data base");
    return false;
  }
  return true;
}

// Counts the features that became segments, not those skipped or refused; goBackTo() lowers it
// again after a rollback.
GIntBig SegdbWriterLayer::GetFeatureCount(int) { return featuresWritten_; }

int SegdbWriterLayer::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  if (EQUAL(capability, OLCTransactions)) return transactions_ != nullptr;
  // Curves, Z and M are accepted on input only: preparedGeometry() turns arcs into lines, and
  // createFeature() warns that Z and M are dropped.
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField) ||
         EQUAL(capability, OLCCurveGeometries) || EQUAL(capability, OLCZGeometries) ||
         EQUAL(capability, OLCMeasuredGeometries);
}

#if SEGDB_GDAL_3_9
OGRErr SegdbWriterLayer::CreateField(const OGRFieldDefn* field, int)
#else
OGRErr SegdbWriterLayer::CreateField(OGRFieldDefn* field, int)
#endif
{
  definition_->AddFieldDefn(field);
  // A new field may be the one a rule is looking for, so the indexes are worked out again at the
  // next feature.
  fieldsResolved_ = false;
  return OGRERR_NONE;
}

void SegdbWriterLayer::takeFields(const OGRFeatureDefn& fields) {
  for (int i = 0; i < fields.GetFieldCount(); ++i) {
    definition_->AddFieldDefn(const_cast<OGRFeatureDefn&>(fields).GetFieldDefn(i));
  }
  fieldsResolved_ = false;
}

// Gives each rule a field index, or -1 for none. A constant wins, then the field named in the
// options, whatever its type, then the first numeric field named like the role, ignoring case. So
// a text field called "code" is not picked up by itself, but is used when CODE_FIELD names it. A
// named field that does not exist also gives -1; valueOf() tells the cases apart.
void SegdbWriterLayer::resolveFields() {
  auto resolve = [&](const ValueRule& rule) {
    if (rule.constant) return -1;
    if (!rule.fieldName.empty()) return definition_->GetFieldIndex(rule.fieldName.c_str());
    for (int i = 0; i < definition_->GetFieldCount(); ++i) {
      const OGRFieldDefn* field = definition_->GetFieldDefn(i);
      if (EQUAL(field->GetNameRef(), rule.role.c_str()) && isNumeric(field->GetType())) return i;
    }
    return -1;
  };
  codeField_ = resolve(rules_.code);
  aux1Field_ = resolve(rules_.aux1);
  aux2Field_ = resolve(rules_.aux2);
  fieldsResolved_ = true;
}

std::string SegdbWriterLayer::featureName(const OGRFeature& feature) const {
  // Without a FID the feature is named by its place among those given. createFeature() counts
  // before anything else, so the first is #1, and skipped and refused features count too.
  if (feature.GetFID() != OGRNullFID) return CPLSPrintf("feature " CPL_FRMT_GIB, feature.GetFID());
  return CPLSPrintf("feature #" CPL_FRMT_GIB " (in the order given)", featuresGiven_);
}

// Refuses this one feature and leaves broken_ alone, so the next can still be written. breakDown()
// is for failures after which nothing more may be written.
OGRErr SegdbWriterLayer::fail(const OGRFeature& feature, CPLErrorNum number,
                              const std::string& text) {
  CPLError(CE_Failure, number, "SEGDB: %s: %s", featureName(feature).c_str(), text.c_str());
  return OGRERR_FAILURE;
}

OGRErr SegdbWriterLayer::breakDown(const std::string& text) {
  broken_ = true;
  CPLError(CE_Failure, CPLE_FileIO, "%s: %s; nothing more is written", databaseName_.c_str(),
           text.c_str());
  return OGRERR_FAILURE;
}

bool SegdbWriterLayer::valueOf(const OGRFeature& feature, const ValueRule& rule, int field,
                               float& value) {
  value = 0.0F;
  if (rule.constant) {
    value = *rule.constant;
    return true;
  }
  if (field < 0) {
    // Without a field and without a name asked for, the value is the default 0. A name that
    // matched nothing is an error, reported at the feature because fields may be added until then.
    if (rule.fieldName.empty()) return true;
    fail(feature, CPLE_AppDefined,
         CPLSPrintf("%s_FIELD=%s names no field of the layer",
                    CPLString(rule.role).toupper().c_str(), rule.fieldName.c_str()));
    return false;
  }
  // An unset or null field also gives 0, without a warning.
  if (!feature.IsFieldSetAndNotNull(field)) return true;
  const OGRFieldDefn* definition = definition_->GetFieldDefn(field);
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

bool SegdbWriterLayer::valuesOf(const OGRFeature& feature, float& code, float& aux1,
                                float& aux2) {
  if (!fieldsResolved_) resolveFields();
  return valueOf(feature, rules_.code, codeField_, code) &&
         valueOf(feature, rules_.aux1, aux1Field_, aux1) &&
         valueOf(feature, rules_.aux2, aux2Field_, aux2);
}

// Returns either `geometry` itself or the changed copy held by `owned`, so the result is valid
// only while both live. Null means that the error has been reported.
const OGRGeometry* SegdbWriterLayer::preparedGeometry(const OGRFeature& feature,
                                                      const OGRGeometry& geometry,
                                                      std::unique_ptr<OGRGeometry>& owned) {
  const OGRGeometry* prepared = &geometry;
  // TRUE asks for true arcs; a compound curve made of straight pieces alone does not count.
  if (geometry.hasCurveGeometry(TRUE)) {
    owned.reset(geometry.getLinearGeometry());
    if (owned == nullptr) {
      fail(feature, CPLE_AppDefined, "its curves cannot be made into lines");
      return nullptr;
    }
    prepared = owned.get();
  }
  if (transformation_ != nullptr) {
    // transform() changes a geometry in place, and this one belongs to the caller's feature, so a
    // copy is made unless the straightened one is already ours.
    if (owned == nullptr) owned.reset(geometry.clone());
    if (owned->transform(transformation_.get()) != OGRERR_NONE) {
      fail(feature, CPLE_AppDefined, "its coordinates cannot be transformed to WGS 84");
      return nullptr;
    }
    prepared = owned.get();
  }
  return prepared;
}

OGRErr SegdbWriterLayer::ICreateFeature(OGRFeature* feature) {
  return guarded("SEGDB: CreateFeature", static_cast<OGRErr>(OGRERR_FAILURE),
                 [&] { return createFeature(feature); });
}

OGRErr SegdbWriterLayer::createFeature(OGRFeature* feature) {
  ++featuresGiven_;
  if (broken_) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no more segments are written after the failure",
             databaseName_.c_str());
    return OGRERR_FAILURE;
  }
  const OGRGeometry* geometry = feature->GetGeometryRef();
  // Skipped features succeed, so that a copy of a whole layer goes on; reportSkipped() tells of
  // them together.
  if (geometry == nullptr || geometry->IsEmpty()) {
    ++skipped_;
    return OGRERR_NONE;
  }
  float code = 0.0F, aux1 = 0.0F, aux2 = 0.0F;
  if (!valuesOf(*feature, code, aux1, aux2)) return OGRERR_FAILURE;
  // Warned of once for the layer, not for each feature.
  if (!warnedZm_ && (geometry->Is3D() || geometry->IsMeasured())) {
    warnedZm_ = true;
    CPLError(CE_Warning, CPLE_AppDefined,
             "SEGDB: Z and M values are dropped: a segment data base holds latitude and "
             "longitude only");
  }
  std::unique_ptr<OGRGeometry> owned;
  const OGRGeometry* prepared = preparedGeometry(*feature, *geometry, owned);
  if (prepared == nullptr) return OGRERR_FAILURE;
  switch (collectParts(*prepared, parts_)) {
    case PartsOutcome::kLines:
      break;
    case PartsOutcome::kEmpty:
      ++skipped_;
      return OGRERR_NONE;
    case PartsOutcome::kOnePointLine:
      return fail(*feature, CPLE_AppDefined, "it holds a line of one point; a segment needs two");
    case PartsOutcome::kNoLines:
      return fail(*feature, CPLE_NotSupported,
                  CPLSPrintf("it is a %s; a segment data base holds lines and rings",
                             OGRGeometryTypeToName(geometry->getGeometryType())));
  }

  const std::span<const GeoPoint> points = parts_.allPoints();
  bool outOfRange = false;
  // Covers the points of all parts before any is written. A longitude of 190 only brings a warning
  // and is written as it is; 1e300 or NaN cannot be stored and refuses the feature.
  for (const GeoPoint& p : points) {
    if (!inMbfDoubleRange(p.latitude) || !inMbfDoubleRange(p.longitude)) {
      return fail(*feature, CPLE_AppDefined,
                  CPLSPrintf("the point %s %s cannot be stored (beyond 2^127, or not a number)",
                             numberText(p.longitude).c_str(), numberText(p.latitude).c_str()));
    }
    outOfRange = outOfRange || std::fabs(p.latitude) > 90.0 || std::fabs(p.longitude) > 180.0;
  }
  if (outOfRange && !warnedRange_) {
    warnedRange_ = true;
    CPLError(CE_Warning, CPLE_AppDefined,
             "SEGDB: %s has a point beyond longitude +-180 or latitude +-90%s",
             featureName(*feature).c_str(),
             sourceCrs_ == nullptr ? " (the layer has no CRS: its coordinates are written as "
                                     "they stand)"
                                   : "");
  }

  // Asked for the whole feature at once, so that the limit cannot strike between two of its parts.
  if (!appender_.fits(parts_.allPoints().size())) {
    return breakDown(CPLSPrintf(
        "%s would take the data base past %lld coordinate records, the most it can count",
        featureName(*feature).c_str(), static_cast<long long>(kMaxRecordNumber)));
  }
  if (beforeFirstWrite_) {
    // Moved out and cleared before the call, so that the hook runs once at most, whatever it
    // returns. It is reached only by a feature that passed all the checks, so refused and skipped
    // ones do not trigger it.
    const std::function<bool()> hook = std::move(beforeFirstWrite_);
    beforeFirstWrite_ = nullptr;
    if (!hook()) {
      broken_ = true;
      return OGRERR_FAILURE;
    }
  }
  // Taken before the parts are written, as writing them raises the count. With 7 segments present,
  // a feature of 3 parts becomes segments 8, 9 and 10 and gets FID 8.
  const GIntBig firstSegment = static_cast<GIntBig>(appender_.counts().segmentCount) + 1;
  for (std::size_t i = 0; i < parts_.partCount(); ++i) {
    if (FailureCode f = appender_.write(parts_.part(i), code, aux1, aux2); f.failed()) {
      return breakDown(CPLSPrintf("writing %s failed: %s", featureName(*feature).c_str(),
                                  failureTextWithNumber(f).c_str()));
    }
  }
  // The box, the feature count and the FID change only after the last part is written, so a
  // feature that failed midway appears in none of them.
  box_.merge(WrittenBox::of(boxOfPoints(points)));
  ++featuresWritten_;
  feature->SetFID(firstSegment);
  return OGRERR_NONE;
}

OGRErr SegdbWriterLayer::StartTransaction() {
  // Without transactions_ the base class answers, in step with TestCapability(), which then denies
  // OLCTransactions.
  if (transactions_ == nullptr) return OGRLayer::StartTransaction();
  return transactions_->startTransaction();
}

OGRErr SegdbWriterLayer::CommitTransaction() {
  if (transactions_ == nullptr) return OGRLayer::CommitTransaction();
  return transactions_->commitTransaction();
}

OGRErr SegdbWriterLayer::RollbackTransaction() {
  if (transactions_ == nullptr) return OGRLayer::RollbackTransaction();
  return transactions_->rollbackTransaction();
}

// Sets the counts, the box and the number of features back together, since they describe the same
// segments. The counters of features given and skipped stay, so the numbers in messages still
// follow the order given.
void SegdbWriterLayer::goBackTo(const Written& written) {
  appender_.restart(written.counts);
  box_ = written.box;
  featuresWritten_ = written.features;
}

void SegdbWriterLayer::reportSkipped() {
  if (skipped_ == 0) return;
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: " CPL_FRMT_GIB " features without a geometry, or with an empty one, were "
           "skipped",
           skipped_);
  // Cleared so that a second call reports only features skipped since this one.
  skipped_ = 0;
}

}  // namespace talvik
