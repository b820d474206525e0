// How a segment's points become a line in a GIS program. A segment may name
// no point (point records first to first - 1) or one, and no LineString has
// fewer than two points; talvik-db's export and the GDAL driver both ask
// here, so that a segment comes out the same through either.
#ifndef TALVIK_DATABASE_LINE_FORM_H_
#define TALVIK_DATABASE_LINE_FORM_H_

#include <string>

#include "database/segments/segment_reader.h"

namespace talvik {

enum class LineForm {
  kNoGeometry,  // no point: a feature without geometry, with noLineReason as a warning
  kPointTwice,  // one point: the line from that point to itself
  kAsStored,    // two points or more: the line through them in record order
};

// REQUIRES: the reader accepted the entry's record numbers (readEntry ok).
LineForm lineFormOf(const SegmentEntry& entry);

// Why a kNoGeometry segment has no line, naming the data base's index file,
// the record and the segment: "GRID1.NDX record 3: segment 2 holds no point
// (point records 8 to 7)".
std::string noLineReason(const DatabaseFiles& files, const SegmentEntry& entry);

}  // namespace talvik

#endif  // TALVIK_DATABASE_LINE_FORM_H_
