// The fields of a segment as other programs see them (the GIS driver's
// layer, the GeoJSON export's properties), decided here once: their names,
// their kinds and their values, in this order.
#ifndef TALVIK_DATABASE_SEGMENT_FIELDS_H_
#define TALVIK_DATABASE_SEGMENT_FIELDS_H_

#include "database/format/entry_records.h"

namespace talvik {

enum SegmentFieldIndex : int {
  kSegmentField,      // "segment", whole: the segment number
  kCodeField,         // "code", real: the segment code
  kFirstRecordField,  // "first_record", whole: first point record
  kLastRecordField,   // "last_record", whole: last point record
  kAux1Field,         // "aux1", real
  kAux2Field,         // "aux2", real
  kSegmentFieldCount
};

struct SegmentField {
  const char* name;
  bool whole;  // a whole number (written as an integer); else the stored single
};

inline constexpr SegmentField kSegmentFields[kSegmentFieldCount] = {
    {"segment", true},     {"code", false}, {"first_record", true},
    {"last_record", true}, {"aux1", false}, {"aux2", false},
};

// Field `field` of an entry whose record numbers name records, exactly: a
// whole field's number, a real field's stored single.
inline double segmentFieldValue(const SegmentEntry& entry, SegmentFieldIndex field) {
  switch (field) {
    case kSegmentField:
      return static_cast<double>(entry.segment);
    case kCodeField:
      return entry.segmentCode;
    case kFirstRecordField:
      return entry.firstPointRecord;
    case kLastRecordField:
      return entry.lastPointRecord;
    case kAux1Field:
      return entry.auxValue1;
    case kAux2Field:
    case kSegmentFieldCount:
      break;
  }
  return entry.auxValue2;
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_FIELDS_H_
