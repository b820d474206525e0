#include "gdal/segdb_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <span>

#include "database/line_form.h"
#include "gdal/exception_barrier.h"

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
  return guarded("SEGDB: reading the next feature", static_cast<OGRFeature*>(nullptr),
                 [&] { return nextFeature(); });
}

OGRFeature* SegdbLayer::nextFeature() {
  SegmentEntry entry;
  ReadStatus status;
  while (!streamFailed_ && reader_->nextEntry(entry, status)) {
    OGRFeature* feature = nullptr;
    if (status.ok()) status = readFeature(entry, feature);
    if (status.ok()) return feature;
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
    if (fid < 1 || static_cast<std::uint64_t>(fid) > reader_->segmentCount()) return feature;
    SegmentEntry entry;
    ReadStatus status = reader_->readEntry(static_cast<std::uint64_t>(fid), entry);
    if (status.ok()) status = readFeature(entry, feature);
    if (!status.ok()) {
      CPLError(CE_Failure,
               status.kind == ReadStatus::Kind::kSystem ? CPLE_FileIO : CPLE_AppDefined, "%s",
               status.message().c_str());
    }
    return feature;
  });
}

ReadStatus SegdbLayer::readFeature(const SegmentEntry& entry, OGRFeature*& feature) {
  auto made = std::make_unique<OGRFeature>(definition_);
  made->SetFID(static_cast<GIntBig>(entry.segment));
  setWhole(*made, kSegmentField, static_cast<double>(entry.segment));
  made->SetField(kCodeField, static_cast<double>(entry.segmentCode));
  setWhole(*made, kFirstRecordField, entry.firstPointRecord);
  setWhole(*made, kLastRecordField, entry.lastPointRecord);
  made->SetField(kAux1Field, static_cast<double>(entry.auxValue1));
  made->SetField(kAux2Field, static_cast<double>(entry.auxValue2));

  const LineForm form = lineFormOf(entry);
  if (form == LineForm::kNoGeometry) {
    // Nothing to read.
    CPLError(CE_Warning, CPLE_AppDefined, "%s; the feature has no geometry",
             noLineReason(reader_->files(), entry).c_str());
    feature = made.release();
    return {};
  }
  // The line grows as the points are read: room for twice the points read
  // so far at most, never for more than have come.
  auto line = std::make_unique<OGRLineString>();
  const std::uint64_t expected = pointCount(entry);
  int count = 0, room = 0;
  std::span<const GeoPoint> block;
  ReadStatus status;
  while ((status = reader_->readPoints(block)).ok() && !block.empty()) {
    const auto needed = static_cast<int>(count + block.size());
    if (needed > room) {
      room = static_cast<int>(std::min<std::uint64_t>(
          expected, std::max<std::uint64_t>(needed, 2 * static_cast<std::uint64_t>(room))));
      line->setNumPoints(room, FALSE);
      if (line->getNumPoints() != room) {
        return {ReadStatus::Kind::kCorrupt, 0, reader_->files().coordinateName,
                static_cast<std::uint64_t>(entry.firstPointRecord) + count,
                "no memory for the points of segment " + std::to_string(entry.segment)};
      }
    }
    for (const GeoPoint& point : block) line->setPoint(count++, point.longitude, point.latitude);
  }
  if (!status.ok()) return status;
  line->setNumPoints(count, FALSE);
  if (form == LineForm::kPointTwice) line->addPoint(line->getX(0), line->getY(0));
  line->assignSpatialReference(spatialReference_);
  made->SetGeometryDirectly(line.release());
  feature = made.release();
  return {};
}

GIntBig SegdbLayer::GetFeatureCount(int force) {
  return guarded("SEGDB: counting the features", GIntBig{-1}, [&] {
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) {
      return static_cast<GIntBig>(reader_->segmentCount());
    }
    return OGRLayer::GetFeatureCount(force);
  });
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
  SegmentEntry entry;
  ReadStatus status;
  while (reader_->nextEntry(entry, status)) {
    if (status.kind == ReadStatus::Kind::kSystem) break;
    std::span<const GeoPoint> block;
    while (status.ok() && (status = reader_->readPoints(block)).ok() && !block.empty()) {
      for (const GeoPoint& p : block) {
        check.box.Merge(p.longitude, p.latitude);
        check.anyPoint = true;
        if (!(p.longitude >= corners.MinX && p.longitude <= corners.MaxX &&
              p.latitude >= corners.MinY && p.latitude <= corners.MaxY)) {
          check.withinCorners = false;
        }
      }
    }
    if (status.kind == ReadStatus::Kind::kSystem) break;
  }
  ResetReading();
  pointCheck_ = check;
}

OGRErr SegdbLayer::GetExtent(OGREnvelope* extent, int force) {
  return guarded("SEGDB: the extent", OGRErr{OGRERR_FAILURE}, [&] {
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

OGRErr SegdbLayer::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField != 0) return OGRERR_FAILURE;
  return GetExtent(extent, force);
}

int SegdbLayer::TestCapability(const char* capability) {
  if (EQUAL(capability, OLCRandomRead)) return TRUE;
  if (EQUAL(capability, OLCFastFeatureCount)) {
    return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
  }
  if (EQUAL(capability, OLCFastGetExtent)) return pointCheck_ && pointCheck_->withinCorners;
  return FALSE;
}

}  // namespace talvik
