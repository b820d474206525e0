/*
 * Flattens a geometry into parts by recursion. addGeometry descends through collections and
 * surfaces, addCurve stores a line or ring as one part, and Walk's flags note one-point lines and
 * points, which add no part. collectParts picks the outcome from the flags and the part count.
 */
#include "gdal/segdb_geometry.h"

#include <memory>

namespace talvik {
namespace {

struct Walk {
  SegmentParts& parts;
  bool onePointLine = false;
  bool anyPoint = false;  // a point or multi-point with coordinates
};

void addCurve(const OGRSimpleCurve& curve, Walk& walk) {
  const int count = curve.getNumPoints();
  if (count == 0) return;
  if (count == 1) {
    walk.onePointLine = true;
    return;
  }
  for (int i = 0; i < count; ++i) walk.parts.addPoint(curve.getX(i), curve.getY(i));
  // Must follow the points, as it records the buffer's size: lines of 3 and 2 points give ends 3
  // and 5.
  walk.parts.endPart();
}

void addGeometry(const OGRGeometry& geometry, Walk& walk) {
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbLineString:
      addCurve(*geometry.toLineString(), walk);
      return;
    case wkbPolygon:
    case wkbTriangle:
      for (const OGRLinearRing* ring : *geometry.toPolygon()) addCurve(*ring, walk);
      return;
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
    case wkbMultiCurve:
    case wkbMultiSurface:
      for (const OGRGeometry* member : *geometry.toGeometryCollection()) {
        addGeometry(*member, walk);
      }
      return;
    case wkbPolyhedralSurface:
    case wkbTIN:
      for (const OGRPolygon* member : *geometry.toPolyhedralSurface()) addGeometry(*member, walk);
      return;
    case wkbPoint:
    case wkbMultiPoint:
      if (!geometry.IsEmpty()) walk.anyPoint = true;
      return;
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbCurvePolygon: {
      // The new geometry is owned here and has a linear type, so the recursion ends.
      const std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
      if (linear != nullptr) addGeometry(*linear, walk);
      return;
    }
    default:
      return;
  }
}

}  // namespace

PartsOutcome collectParts(const OGRGeometry& geometry, SegmentParts& parts) {
  parts.clear();
  Walk walk{parts};
  addGeometry(geometry, walk);
  // Tested before the count: a two-point line beside a one-point line leaves one part, yet gives
  // kOnePointLine.
  if (walk.onePointLine) return PartsOutcome::kOnePointLine;
  if (parts.partCount() > 0) return PartsOutcome::kLines;
  return walk.anyPoint ? PartsOutcome::kNoLines : PartsOutcome::kEmpty;
}

}  // namespace talvik
