#include "gdal/segdb_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <span>

#include "database/format/geo_box.h"
#include "database/format/header_class.h"
#include "database/segments/line_form.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_arrow_stream.h"
#include "gdal/segdb_segment_filter.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

// Unreadable segments reported by name in one pass; the rest are counted
// in one closing line.
constexpr int kWarningsPerPass = 10;

// An Integer field of a new feature from a whole number; null when it does
// not fit.
void setWhole(OGRFeature& feature, int field, double value) {
  if (value >= INT_MIN && value <= INT_MAX) {
    feature.SetFieldSameTypeUnsafe(field, static_cast<int>(value));
  } else {
    feature.SetFieldNull(field);
  }
}

// Whether the files are as long as the header's counts need.
bool filesHoldTheCounts(const SegmentReader& reader) {
  const HeaderClass header = classifyHeader(reader.header(), reader.files());
  return header.segments.sound() && header.lastPoint.sound() && !header.indexShort &&
         !header.coordinatesShort;
}

}  // namespace

SegdbLayer::SegdbLayer(const std::string& name, std::unique_ptr<SegmentReader> reader)
    : definition_(new OGRFeatureDefn(name.c_str())),
      spatialReference_(new OGRSpatialReference()),
      reader_(std::move(reader)),
      countsHeld_(reader_ != nullptr && filesHoldTheCounts(*reader_)) {
  SetDescription(definition_->GetName());
  definition_->Reference();
  definition_->SetGeomType(wkbLineString);
  // The files carry no datum: WGS 84 is assumed, longitude first as GIS
  // programs expect.
  if (spatialReference_->importFromEPSG(4326) != OGRERR_NONE) {
    spatialReference_->SetWellKnownGeogCS("WGS84");
  }
  spatialReference_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  definition_->GetGeomFieldDefn(0)->SetSpatialRef(spatialReference_);
  if (reader_ == nullptr) return;  // a new layer: the client's fields
  for (const SegmentField& field : kSegmentFields) {
    OGRFieldDefn fieldDefinition(field.name, field.whole ? OFTInteger : OFTReal);
    definition_->AddFieldDefn(&fieldDefinition);
  }
}

OGRErr SegdbLayer::SetIgnoredFields(IgnoredFieldList fields) {
  const OGRErr set = guarded("SEGDB: the ignored fields", OGRErr{OGRERR_FAILURE},
                             [&] { return OGRLayer::SetIgnoredFields(fields); });
  noteIgnoredFields();
  return set;
}

void SegdbLayer::noteIgnoredFields() {
  geometryIgnored_ = definition_->IsGeometryIgnored() != FALSE;
  if (reader_ == nullptr) return;
  for (int field = 0; field < kSegmentFieldCount; ++field) {
    fieldIgnored_[field] = definition_->GetFieldDefn(field)->IsIgnored() != FALSE;
  }
}

SegdbLayer::~SegdbLayer() {
  letGoArrowRoom();
  definition_->Release();
  spatialReference_->Release();
}

void SegdbLayer::ResetReading() {
  rangeAt_ = 0;
  next_ = 1;
  warningsThisPass_ = 0;
  streamFailed_ = false;
  letGoArrowRoom();  // what an Arrow stream left before its end keeps
}

#if SEGDB_GDAL_3_11
OGRErr SegdbLayer::ISetSpatialFilter(int geometryField, const OGRGeometry* filter) {
  const OGRErr set = guarded("SEGDB: the spatial filter", OGRErr{OGRERR_FAILURE},
                             [&] { return OGRLayer::ISetSpatialFilter(geometryField, filter); });
  planned_ = false;
  return set;
}
#else
void SegdbLayer::SetSpatialFilter(OGRGeometry* filter) {
  guarded("SEGDB: the spatial filter", 0, [&] {
    OGRLayer::SetSpatialFilter(filter);
    return 0;
  });
  planned_ = false;
}

void SegdbLayer::SetSpatialFilter(int geometryField, OGRGeometry* filter) {
  guarded("SEGDB: the spatial filter", 0, [&] {
    OGRLayer::SetSpatialFilter(geometryField, filter);
    return 0;
  });
  planned_ = false;
}
#endif

OGRErr SegdbLayer::SetAttributeFilter(const char* query) {
  planned_ = false;
  return guarded("SEGDB: the attribute filter", OGRErr{OGRERR_FAILURE}, [&] {
    const OGRErr result = OGRLayer::SetAttributeFilter(query);
    namedSegment_.reset();
    if (m_poAttrQuery != nullptr) {
      namedSegment_ = segmentNamedBy(*m_poAttrQuery, *definition_, kSegmentField);
    }
    return result;
  });
}

void SegdbLayer::planPass() {
  planned_ = true;
  ranges_.clear();
  const std::uint64_t count = reader_->segmentCount();
  if (count > 0) ranges_.push_back({1, count});
  if (m_poFilterGeom != nullptr) {
    checkPoints();
    if (index_) ranges_ = index_->rangesMeeting(m_sFilterEnvelope);
  }
  if (namedSegment_) {
    const GIntBig named = *namedSegment_;
    const bool visited = named >= 1 && std::any_of(ranges_.begin(), ranges_.end(), [&](auto r) {
      return static_cast<std::uint64_t>(named) >= r.first &&
             static_cast<std::uint64_t>(named) <= r.last;
    });
    ranges_.clear();
    if (visited) {
      ranges_.push_back({static_cast<std::uint64_t>(named), static_cast<std::uint64_t>(named)});
    }
  }
}

OGRFeature* SegdbLayer::GetNextFeature() {
  return guarded("SEGDB: reading the next feature", static_cast<OGRFeature*>(nullptr), [&] {
    if (reader_ == nullptr) return static_cast<OGRFeature*>(nullptr);  // a new layer
    while (OGRFeature* feature = nextFeature()) {
      if ((m_poFilterGeom == nullptr || boxWithinFilter_ ||
           FilterGeometry(feature->GetGeometryRef())) &&
          (m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature))) {
        // Read for the spatial filter alone.
        if (geometryIgnored_) feature->SetGeometryDirectly(nullptr);
        return feature;
      }
      delete feature;
    }
    return static_cast<OGRFeature*>(nullptr);
  });
}

OGRErr SegdbLayer::SetNextByIndex(GIntBig index) {
  return guarded("SEGDB: moving to a feature", OGRErr{OGRERR_FAILURE}, [&] {
    if (m_poFilterGeom != nullptr || m_poAttrQuery != nullptr) {
      return OGRLayer::SetNextByIndex(index);
    }
    if (index < 0 || reader_ == nullptr) return OGRErr{OGRERR_FAILURE};
    ResetReading();
    const std::uint64_t count = reader_->segmentCount();
    if (static_cast<std::uint64_t>(index) > count) {
      next_ = count + 1;
      return OGRErr{OGRERR_FAILURE};
    }
    next_ = static_cast<std::uint64_t>(index) + 1;
    return OGRErr{OGRERR_NONE};
  });
}

OGRFeature* SegdbLayer::nextFeature() {
  if (!planned_) planPass();
  SegmentEntry entry;
  while (!streamFailed_ && rangeAt_ < ranges_.size()) {
    const SegmentRange& range = ranges_[rangeAt_];
    next_ = std::max(next_, range.first);
    if (next_ > range.last) {
      ++rangeAt_;
      continue;
    }
    OGRFeature* feature = nullptr;
    ReadStatus status = entries_.read(*reader_, next_++, range.last, entry);
    if (status.ok()) status = readFeature(entry, true, feature);
    if (status.ok()) {
      if (feature == nullptr) continue;  // outside the spatial filter's box
      return feature;
    }
    if (status.kind == ReadStatus::Kind::kSystem) {
      // A refused read will be refused again: end the stream with an error.
      CPLError(CE_Failure, CPLE_FileIO, "%s", status.message().c_str());
      streamFailed_ = true;
      return nullptr;
    }
    warnUnreadable(status);
  }
  if (warningsThisPass_ > kWarningsPerPass) {
    CPLError(CE_Warning, CPLE_AppDefined, "%s: %d more segments could not be read",
             reader_->files().indexName.c_str(), warningsThisPass_ - kWarningsPerPass);
    warningsThisPass_ = kWarningsPerPass;
  }
  return nullptr;
}

void SegdbLayer::warnUnreadable(const ReadStatus& status) {
  ++warningsThisPass_;
  if (warningsThisPass_ <= kWarningsPerPass) {
    CPLError(CE_Warning, CPLE_AppDefined, "%s; the segment is left out", status.message().c_str());
  }
}

OGRFeature* SegdbLayer::GetFeature(GIntBig fid) {
  return guarded("SEGDB: reading a feature", static_cast<OGRFeature*>(nullptr), [&] {
    OGRFeature* feature = nullptr;
    if (reader_ == nullptr || fid < 1 ||
        static_cast<std::uint64_t>(fid) > reader_->segmentCount()) {
      return feature;
    }
    SegmentEntry entry;
    ReadStatus status = reader_->readEntry(static_cast<std::uint64_t>(fid), entry);
    if (status.ok()) status = readFeature(entry, false, feature);
    if (!status.ok()) {
      CPLError(CE_Failure,
               status.kind == ReadStatus::Kind::kSystem ? CPLE_FileIO : CPLE_AppDefined, "%s",
               status.message().c_str());
    }
    return feature;
  });
}

ReadStatus SegdbLayer::readFeature(const SegmentEntry& entry, bool filtered,
                                   OGRFeature*& feature) {
  feature = nullptr;
  boxWithinFilter_ = false;
  // The points are read for the geometry or for the spatial filter; a
  // segment that does not meet the filter's box is left here, before a
  // feature is made, as GDAL's filter would leave it first thing.
  const bool spatial = filtered && m_poFilterGeom != nullptr;
  std::unique_ptr<OGRLineString> line;
  if (!geometryIgnored_ || spatial) {
    OGREnvelope box;
    const ReadStatus status = readLine(entry, spatial ? &box : nullptr, line);
    if (!status.ok()) return status;
    if (spatial) {
      if (!(line && box.Intersects(m_sFilterEnvelope))) return {};
      // Within a filter that is its own box, the line passes it: GDAL's
      // test need not take the line's box again.
      boxWithinFilter_ = m_bFilterIsEnvelope && m_sFilterEnvelope.Contains(box);
    }
  }
  auto made = std::make_unique<OGRFeature>(definition_);
  made->SetFID(static_cast<GIntBig>(entry.segment));
  for (int i = 0; i < kSegmentFieldCount; ++i) {
    if (fieldIgnored_[i]) continue;
    const double value = segmentFieldValue(entry, static_cast<SegmentFieldIndex>(i));
    if (kSegmentFields[i].whole) {
      setWhole(*made, i, value);
    } else {
      made->SetFieldSameTypeUnsafe(i, value);
    }
  }
  if (line) {
    line->assignSpatialReference(spatialReference_);
    made->SetGeometryDirectly(line.release());
  }
  feature = made.release();
  return {};
}

ReadStatus SegdbLayer::readLine(const SegmentEntry& entry, OGREnvelope* box,
                                std::unique_ptr<OGRLineString>& line) {
  line.reset();
  const LineForm form = lineFormOf(entry);
  if (form == LineForm::kNoGeometry) {
    // Nothing to read.
    CPLError(CE_Warning, CPLE_AppDefined, "%s; the feature has no geometry",
             noLineReason(reader_->files(), entry).c_str());
    return {};
  }
  auto made = std::make_unique<OGRLineString>();
  const ReadStatus status = points_.read(*reader_, entry, *made);
  if (!status.ok()) return status;
  if (box != nullptr) {
    OGREnvelope lineBox;
    made->getEnvelope(&lineBox);
    box->Merge(lineBox);
  }
  line = std::move(made);
  return {};
}

GIntBig SegdbLayer::GetFeatureCount(int force) {
  return guarded("SEGDB: counting the features", GIntBig{-1}, [&] {
    if (reader_ == nullptr) return GIntBig{0};  // a new layer reads nothing back
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) {
      return static_cast<GIntBig>(countsHeld_ ? reader_->segmentCount() : readableEntries());
    }
    return OGRLayer::GetFeatureCount(force);
  });
}

std::uint64_t SegdbLayer::readableEntries() {
  if (!readableEntries_) {
    std::uint64_t readable = 0;
    SegmentEntry entry;
    const std::uint64_t count = reader_->segmentCount();
    for (std::uint64_t segment = 1; segment <= count; ++segment) {
      const ReadStatus status = reader_->readEntry(segment, entry);
      // A pass ends at a refused read.
      if (status.kind == ReadStatus::Kind::kSystem) break;
      if (status.ok()) ++readable;
    }
    readableEntries_ = readable;
  }
  return *readableEntries_;
}

bool SegdbLayer::cornersFormRectangle() const {
  return cornerShape(reader_->header().corners).rectangle();
}

OGREnvelope SegdbLayer::cornerBox() const {
  const GeoBox corners = boxOfCorners(reader_->header().corners);
  OGREnvelope box;
  box.MinX = corners.west;
  box.MinY = corners.south;
  box.MaxX = corners.east;
  box.MaxY = corners.north;
  return box;
}

void SegdbLayer::checkPoints() {
  if (pointCheck_) return;
  PointCheck check;
  auto index = std::make_unique<SegmentRunIndex>();
  bool refused = false;
  SegmentEntry entry;
  const std::uint64_t count = reader_->segmentCount();
  for (std::uint64_t k = 1; k <= count && !refused; ++k) {
    ReadStatus status = reader_->readEntry(k, entry);
    std::uint64_t points = 0;
    OGREnvelope box;
    std::span<const GeoPoint> block;
    while (status.ok() && (status = reader_->readPoints(block)).ok() && !block.empty()) {
      for (const GeoPoint& p : block) box.Merge(p.longitude, p.latitude);
      points += block.size();
    }
    // A segment that cannot be read whole is no feature: its points count
    // for the extent, not for the index.
    if (points > 0) {
      check.box.Merge(box);
      check.anyPoint = true;
    }
    refused = status.kind == ReadStatus::Kind::kSystem ||
              !index->add(status.ok() ? points : 0, box);
  }
  // Every point lies within the corners exactly when their box does.
  const OGREnvelope corners = cornerBox();
  check.withinCorners = cornersFormRectangle() &&
                        (!check.anyPoint || (check.box.MinX >= corners.MinX &&
                                             check.box.MaxX <= corners.MaxX &&
                                             check.box.MinY >= corners.MinY &&
                                             check.box.MaxY <= corners.MaxY));
  pointCheck_ = check;
  if (!refused) {
    index->finish();
    index_ = std::move(index);
  }
}

OGRErr SegdbLayer::extentOf(OGREnvelope* extent, bool force) {
  return guarded("SEGDB: the extent", OGRErr{OGRERR_FAILURE}, [&] {
    if (reader_ == nullptr) return OGRErr{OGRERR_FAILURE};
    if (!pointCheck_) {
      if (!force) {
        if (!cornersFormRectangle()) return OGRErr{OGRERR_FAILURE};
        *extent = cornerBox();
        return OGRErr{OGRERR_NONE};
      }
      checkPoints();
    }
    if (pointCheck_->withinCorners) {
      *extent = cornerBox();
      return OGRErr{OGRERR_NONE};
    }
    if (!pointCheck_->anyPoint) return OGRErr{OGRERR_FAILURE};
    *extent = pointCheck_->box;
    return OGRErr{OGRERR_NONE};
  });
}

#if SEGDB_GDAL_3_11
OGRErr SegdbLayer::IGetExtent(int geometryField, OGREnvelope* extent, bool force) {
  if (geometryField != 0) return OGRERR_FAILURE;
  return extentOf(extent, force);
}
#else
OGRErr SegdbLayer::GetExtent(OGREnvelope* extent, int force) { return extentOf(extent, force); }

OGRErr SegdbLayer::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField != 0) return OGRERR_FAILURE;
  return extentOf(extent, force);
}
#endif

bool SegdbLayer::makeWritable(std::unique_ptr<SegdbWriteSession> session,
                              OGRwkbGeometryType type, const OGRSpatialReference* sourceCrs,
                              ValueRules rules) {
  if (reader_ == nullptr) definition_->SetGeomType(type);
  auto segments = std::make_unique<FeatureSegments>(
      *definition_, sourceCrs != nullptr ? sourceCrs : spatialReference_, std::move(rules),
      spatialReference_);
  if (!segments->prepareTransformation()) return false;
  featureSegments_ = std::move(segments);
  session_ = std::move(session);
  return true;
}

#if SEGDB_GDAL_3_9
OGRErr SegdbLayer::CreateField(const OGRFieldDefn* field, int approxOk) {
#else
OGRErr SegdbLayer::CreateField(OGRFieldDefn* field, int approxOk) {
#endif
  if (session_ == nullptr) return OGRLayer::CreateField(field, approxOk);
  return guarded("SEGDB: CreateField", OGRErr{OGRERR_FAILURE}, [&] {
    if (definition_->GetFieldIndex(field->GetNameRef()) < 0) definition_->AddFieldDefn(field);
    featureSegments_->fieldsChanged();
    return OGRErr{OGRERR_NONE};
  });
}

OGRErr SegdbLayer::ICreateFeature(OGRFeature* feature) {
  if (session_ == nullptr) return OGRLayer::ICreateFeature(feature);
  return guarded("SEGDB: CreateFeature", OGRErr{OGRERR_FAILURE},
                 [&] { return writeFeature(*feature); });
}

OGRErr SegdbLayer::writeFeature(OGRFeature& feature) {
  if (!session_->writable()) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no more segments are written after the failure",
             GetDescription());
    return OGRERR_FAILURE;
  }
  FeatureSegments::Values values;
  bool skipped = false;
  if (featureSegments_->convert(feature, values, skipped) != OGRERR_NONE) return OGRERR_FAILURE;
  if (skipped) return OGRERR_NONE;
  const SegmentParts& parts = featureSegments_->parts();
  const GIntBig firstSegment = static_cast<GIntBig>(session_->counts().segmentCount) + 1;
  for (std::size_t i = 0; i < parts.partCount(); ++i) {
    if (!session_->write(parts.part(i), values.code, values.aux1, values.aux2)) {
      return OGRERR_FAILURE;
    }
  }
  feature.SetFID(firstSegment);
  return OGRERR_NONE;
}

bool SegdbLayer::readCommitted() {
  if (session_ == nullptr || !session_->takeNewCommit() || reader_ == nullptr) return true;
  return reopenReader();
}

OGRErr SegdbLayer::SyncToDisk() {
  if (session_ == nullptr) return OGRERR_NONE;
  return guarded("SEGDB: SyncToDisk", OGRErr{OGRERR_FAILURE}, [&] {
    const bool flushed = session_->flush();
    return readCommitted() && flushed ? OGRErr{OGRERR_NONE} : OGRErr{OGRERR_FAILURE};
  });
}

OGRErr SegdbLayer::StartTransaction() {
  if (session_ == nullptr) return OGRLayer::StartTransaction();
  return guarded("SEGDB: StartTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    return session_->startTransaction() ? OGRErr{OGRERR_NONE} : OGRErr{OGRERR_FAILURE};
  });
}

OGRErr SegdbLayer::CommitTransaction() {
  if (session_ == nullptr) return OGRLayer::CommitTransaction();
  return guarded("SEGDB: CommitTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    const bool committed = session_->commitTransaction();
    return readCommitted() && committed ? OGRErr{OGRERR_NONE} : OGRErr{OGRERR_FAILURE};
  });
}

OGRErr SegdbLayer::RollbackTransaction() {
  if (session_ == nullptr) return OGRLayer::RollbackTransaction();
  return guarded("SEGDB: RollbackTransaction", OGRErr{OGRERR_FAILURE}, [&] {
    return session_->rollbackTransaction() ? OGRErr{OGRERR_NONE} : OGRErr{OGRERR_FAILURE};
  });
}

bool SegdbLayer::reopenReader() {
  const std::string indexPath = reader_->files().indexName;
  const std::string coordinatePath = reader_->files().coordinateName;
  VsiFileSystem files;
  OpenedReadable index = files.openForReading(indexPath);
  OpenedReadable coordinates = files.openForReading(coordinatePath);
  std::unique_ptr<SegmentReader> reader;
  ReadStatus status;
  if (index.error != 0 || coordinates.error != 0) {
    status = index.error != 0 ? ReadStatus::system(index.error, indexPath)
                              : ReadStatus::system(coordinates.error, coordinatePath);
  } else {
    status = SegmentReader::open(std::move(index.file), indexPath, std::move(coordinates.file),
                                 coordinatePath, reader);
  }
  if (!status.ok()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s; the layer still reads the data base as it was",
             status.message().c_str());
    return false;
  }
  reader_ = std::move(reader);
  entries_.clear();
  countsHeld_ = filesHoldTheCounts(*reader_);
  index_.reset();
  pointCheck_.reset();
  readableEntries_.reset();
  planned_ = false;
  ResetReading();
  return true;
}

int SegdbLayer::TestCapability(const char* capability) SEGDB_CONST_3_12 {
  if (EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField) ||
      EQUAL(capability, OLCTransactions)) {
    return session_ != nullptr;
  }
  if (reader_ == nullptr) return FALSE;  // a new layer reads nothing back
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCFastSpatialFilter) ||
      EQUAL(capability, OLCIgnoreFields)) {
    return TRUE;
  }
  if (EQUAL(capability, OLCFastFeatureCount)) {
    if (m_poFilterGeom != nullptr) return FALSE;
    return m_poAttrQuery == nullptr ? countsHeld_ : namedSegment_.has_value();
  }
  if (EQUAL(capability, OLCFastSetNextByIndex)) {
    return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
  }
  if (EQUAL(capability, OLCFastGetExtent)) return pointCheck_ && pointCheck_->withinCorners;
  if (EQUAL(capability, OLCFastGetArrowStream)) {
    return m_poAttrQuery == nullptr || namedSegment_.has_value() || SEGDB_GDAL_3_8;
  }
  return FALSE;
}

}  // namespace talvik
