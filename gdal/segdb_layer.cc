#include "gdal/segdb_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "database/records.h"
#include "gdal/segdb_segment_filter.h"

namespace talvik {
namespace {

// Unreadable segments reported by name in one pass; the rest are counted
// in one closing line.
constexpr int kWarningsPerPass = 10;

struct FieldDefinition {
  const char* name;
  OGRFieldType type;
};

constexpr FieldDefinition kFields[] = {
    {"segment", OFTInteger},      {"code", OFTReal}, {"first_record", OFTInteger},
    {"last_record", OFTInteger},  {"aux1", OFTReal}, {"aux2", OFTReal},
};

// An Integer field from a whole number; null when it does not fit.
void setWhole(OGRFeature& feature, int field, double value) {
  if (value >= INT_MIN && value <= INT_MAX) {
    feature.SetField(field, static_cast<int>(value));
  } else {
    feature.SetFieldNull(field);
  }
}

// Whether the files are as long as the header's counts need.
bool filesHoldTheCounts(const SegmentReader& reader) {
  const DatabaseHeader& header = reader.header();
  const DatabaseFiles& files = reader.files();
  const auto holds = [](float count, std::uint64_t records) {
    return count >= 0 && isWhole(count) &&
           static_cast<double>(count) <= static_cast<double>(records);
  };
  return holds(header.segmentCount, files.indexRecords() - 1) &&
         holds(header.lastPointRecord, files.coordinateRecords());
}

// Whether the box of `points` meets `box`, as GDAL's own geometry filter
// first tests a geometry's envelope; never for no points.
bool pointsMeet(const std::vector<GeoPoint>& points, const OGREnvelope& box) {
  if (points.empty()) return false;
  OGREnvelope own;
  for (const GeoPoint& p : points) own.Merge(p.longitude, p.latitude);
  return own.Intersects(box);
}

}  // namespace

SegdbLayer::SegdbLayer(const std::string& name, std::unique_ptr<SegmentReader> reader)
    : definition_(new OGRFeatureDefn(name.c_str())),
      spatialReference_(new OGRSpatialReference()),
      reader_(std::move(reader)),
      countsHeld_(filesHoldTheCounts(*reader_)) {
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
  for (const FieldDefinition& field : kFields) {
    OGRFieldDefn fieldDefinition(field.name, field.type);
    definition_->AddFieldDefn(&fieldDefinition);
  }
}

SegdbLayer::~SegdbLayer() {
  definition_->Release();
  spatialReference_->Release();
}

void SegdbLayer::ResetReading() {
  rangeAt_ = 0;
  next_ = 1;
  warningsThisPass_ = 0;
  streamFailed_ = false;
}

void SegdbLayer::SetSpatialFilter(OGRGeometry* filter) {
  OGRLayer::SetSpatialFilter(filter);
  planned_ = false;
}

void SegdbLayer::SetSpatialFilter(int geometryField, OGRGeometry* filter) {
  OGRLayer::SetSpatialFilter(geometryField, filter);
  planned_ = false;
}

OGRErr SegdbLayer::SetAttributeFilter(const char* query) {
  const OGRErr result = OGRLayer::SetAttributeFilter(query);
  namedSegment_.reset();
  if (m_poAttrQuery != nullptr) {
    namedSegment_ = segmentNamedBy(*m_poAttrQuery, *definition_, kSegmentField);
  }
  planned_ = false;
  return result;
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
    const bool visited = std::any_of(ranges_.begin(), ranges_.end(), [&](const SegmentRange& r) {
      return named >= 1 && static_cast<std::uint64_t>(named) >= r.first &&
             static_cast<std::uint64_t>(named) <= r.last;
    });
    ranges_.clear();
    if (visited) ranges_.push_back({static_cast<std::uint64_t>(named), static_cast<std::uint64_t>(named)});
  }
}

OGRFeature* SegdbLayer::GetNextFeature() {
  while (OGRFeature* feature = GetNextRawFeature()) {
    if ((m_poFilterGeom == nullptr || FilterGeometry(feature->GetGeometryRef())) &&
        (m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature))) {
      // Read for the spatial filter alone.
      if (definition_->IsGeometryIgnored()) feature->SetGeometryDirectly(nullptr);
      return feature;
    }
    delete feature;
  }
  return nullptr;
}

OGRErr SegdbLayer::SetNextByIndex(GIntBig index) {
  if (m_poFilterGeom != nullptr || m_poAttrQuery != nullptr) {
    return OGRLayer::SetNextByIndex(index);
  }
  if (index < 0) return OGRERR_FAILURE;
  ResetReading();
  const std::uint64_t count = reader_->segmentCount();
  if (static_cast<std::uint64_t>(index) > count) {
    next_ = count + 1;
    return OGRERR_FAILURE;
  }
  next_ = static_cast<std::uint64_t>(index) + 1;
  return OGRERR_NONE;
}

OGRFeature* SegdbLayer::GetNextRawFeature() {
  if (!planned_) planPass();
  // The points are read for the geometry or for the spatial filter.
  const bool readPoints = !definition_->IsGeometryIgnored() || m_poFilterGeom != nullptr;
  while (!streamFailed_ && rangeAt_ < ranges_.size()) {
    const SegmentRange& range = ranges_[rangeAt_];
    next_ = std::max(next_, range.first);
    if (next_ > range.last) {
      ++rangeAt_;
      continue;
    }
    const std::uint64_t segment = next_++;
    streamed_.points.clear();
    const ReadStatus status = readPoints ? reader_->readSegment(segment, streamed_)
                                         : reader_->readEntry(segment, streamed_.entry);
    if (status.ok()) {
      if (m_poFilterGeom != nullptr && !pointsMeet(streamed_.points, m_sFilterEnvelope)) continue;
      return featureOf(streamed_);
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
  if (fid < 1 || static_cast<std::uint64_t>(fid) > reader_->segmentCount()) return nullptr;
  const auto segment = static_cast<std::uint64_t>(fid);
  fetched_.points.clear();
  const ReadStatus status = definition_->IsGeometryIgnored()
                                ? reader_->readEntry(segment, fetched_.entry)
                                : reader_->readSegment(segment, fetched_);
  if (!status.ok()) {
    CPLError(CE_Failure, status.kind == ReadStatus::Kind::kSystem ? CPLE_FileIO : CPLE_AppDefined,
             "%s", status.message().c_str());
    return nullptr;
  }
  return featureOf(fetched_);
}

OGRFeature* SegdbLayer::featureOf(const Segment& segment) {
  auto* feature = new OGRFeature(definition_);
  const SegmentEntry& entry = segment.entry;
  feature->SetFID(static_cast<GIntBig>(entry.segment));
  const auto wanted = [&](int field) { return !definition_->GetFieldDefn(field)->IsIgnored(); };
  if (wanted(kSegmentField)) setWhole(*feature, kSegmentField, static_cast<double>(entry.segment));
  if (wanted(kCodeField)) feature->SetField(kCodeField, static_cast<double>(entry.segmentCode));
  if (wanted(kFirstRecordField)) setWhole(*feature, kFirstRecordField, entry.firstPointRecord);
  if (wanted(kLastRecordField)) setWhole(*feature, kLastRecordField, entry.lastPointRecord);
  if (wanted(kAux1Field)) feature->SetField(kAux1Field, static_cast<double>(entry.auxValue1));
  if (wanted(kAux2Field)) feature->SetField(kAux2Field, static_cast<double>(entry.auxValue2));
  // Neither read nor made when the geometry is ignored and no spatial
  // filter needs it.
  if (definition_->IsGeometryIgnored() && m_poFilterGeom == nullptr) return feature;

  points_.resize(segment.points.size());
  std::transform(segment.points.begin(), segment.points.end(), points_.begin(),
                 [](const GeoPoint& p) { return OGRRawPoint(p.longitude, p.latitude); });
  auto* line = new OGRLineString();
  line->setPoints(static_cast<int>(points_.size()), points_.data());
  line->assignSpatialReference(spatialReference_);
  feature->SetGeometryDirectly(line);
  return feature;
}

GIntBig SegdbLayer::GetFeatureCount(int force) {
  if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) {
    return static_cast<GIntBig>(countsHeld_ ? reader_->segmentCount() : readableEntries());
  }
  return OGRLayer::GetFeatureCount(force);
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
  const auto& [northWest, southWest, southEast, northEast] = reader_->header().corners;
  return northWest.latitude == northEast.latitude && southWest.latitude == southEast.latitude &&
         northWest.longitude == southWest.longitude &&
         northEast.longitude == southEast.longitude && northWest.latitude >= southWest.latitude &&
         northEast.longitude >= northWest.longitude;
}

OGREnvelope SegdbLayer::cornerBox() const {
  const auto& corners = reader_->header().corners;
  OGREnvelope box;
  box.MinX = corners[1].longitude;  // south-west
  box.MinY = corners[1].latitude;
  box.MaxX = corners[3].longitude;  // north-east
  box.MaxY = corners[3].latitude;
  return box;
}

void SegdbLayer::checkPoints() {
  if (pointCheck_) return;
  PointCheck check;
  auto index = std::make_unique<SegmentRunIndex>();
  bool refused = false;
  Segment segment;
  const std::uint64_t count = reader_->segmentCount();
  for (std::uint64_t k = 1; k <= count && !refused; ++k) {
    const ReadStatus status = reader_->readSegment(k, segment);
    refused = status.kind == ReadStatus::Kind::kSystem;
    OGREnvelope box;
    for (const GeoPoint& p : segment.points) box.Merge(p.longitude, p.latitude);
    if (!segment.points.empty()) {
      check.box.Merge(box);
      check.anyPoint = true;
    }
    refused = refused || !index->add(segment.points.size(), box);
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

OGRErr SegdbLayer::GetExtent(OGREnvelope* extent, int force) {
  if (!pointCheck_) {
    if (!force) {
      if (!cornersFormRectangle()) return OGRERR_FAILURE;
      *extent = cornerBox();
      return OGRERR_NONE;
    }
    checkPoints();
  }
  if (pointCheck_->withinCorners) {
    *extent = cornerBox();
    return OGRERR_NONE;
  }
  if (!pointCheck_->anyPoint) return OGRERR_FAILURE;
  *extent = pointCheck_->box;
  return OGRERR_NONE;
}

OGRErr SegdbLayer::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField != 0) return OGRERR_FAILURE;
  return GetExtent(extent, force);
}

int SegdbLayer::TestCapability(const char* capability) {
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
  return FALSE;
}

}  // namespace talvik
