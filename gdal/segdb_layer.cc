#include "gdal/segdb_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

}  // namespace

SegdbLayer::SegdbLayer(const std::string& name, std::unique_ptr<SegmentReader> reader)
    : definition_(new OGRFeatureDefn(name.c_str())),
      spatialReference_(new OGRSpatialReference()),
      reader_(std::move(reader)) {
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
  reader_->rewind();
  warningsThisPass_ = 0;
  streamFailed_ = false;
}

OGRFeature* SegdbLayer::GetNextRawFeature() {
  ReadStatus status;
  while (!streamFailed_ && reader_->next(streamed_, status)) {
    if (status.ok()) return featureOf(streamed_);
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
  const ReadStatus status = reader_->readSegment(static_cast<std::uint64_t>(fid), fetched_);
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
  setWhole(*feature, kSegmentField, static_cast<double>(entry.segment));
  feature->SetField(kCodeField, static_cast<double>(entry.segmentCode));
  setWhole(*feature, kFirstRecordField, entry.firstPointRecord);
  setWhole(*feature, kLastRecordField, entry.lastPointRecord);
  feature->SetField(kAux1Field, static_cast<double>(entry.auxValue1));
  feature->SetField(kAux2Field, static_cast<double>(entry.auxValue2));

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
    return static_cast<GIntBig>(reader_->segmentCount());
  }
  return OGRLayer::GetFeatureCount(force);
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
  const bool rectangle = cornersFormRectangle();
  const OGREnvelope corners = cornerBox();
  PointCheck check;
  check.withinCorners = rectangle;
  reader_->rewind();
  Segment segment;
  ReadStatus status;
  while (reader_->next(segment, status)) {
    if (status.kind == ReadStatus::Kind::kSystem) break;
    for (const GeoPoint& p : segment.points) {
      check.box.Merge(p.longitude, p.latitude);
      check.anyPoint = true;
      if (!(p.longitude >= corners.MinX && p.longitude <= corners.MaxX &&
            p.latitude >= corners.MinY && p.latitude <= corners.MaxY)) {
        check.withinCorners = false;
      }
    }
  }
  ResetReading();
  pointCheck_ = check;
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
  if (EQUAL(capability, OLCRandomRead)) return TRUE;
  if (EQUAL(capability, OLCFastFeatureCount)) {
    return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
  }
  if (EQUAL(capability, OLCFastGetExtent)) return pointCheck_.has_value() || cornersFormRectangle();
  return FALSE;
}

}  // namespace talvik
