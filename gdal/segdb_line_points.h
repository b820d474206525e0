// The points of one segment as GDAL's geometry takes them: read from the
// reader and decoded straight into the line's own point array (x longitude,
// y latitude), with no array of points in between when the segment's
// records come in one block, as nearly all do. The layer's features and any
// other reader of lines go through here, so that a line comes out the same
// whichever way it is read.
#ifndef TALVIK_GDAL_SEGDB_LINE_POINTS_H_
#define TALVIK_GDAL_SEGDB_LINE_POINTS_H_

#include <ogr_geometry.h>

#include <cstddef>
#include <vector>

#include "database/segments/line_form.h"
#include "database/segments/segment_reader.h"

namespace talvik {

class LinePoints {
 public:
  // The points of `entry`, the entry the reader accepted last (readEntry
  // ok), into `line` (which held none), in record order; for a segment of
  // one point (LineForm::kPointTwice) that point twice. Room is made for
  // the points read, never for those an entry merely names: a segment that
  // comes in several blocks gathers them in a scratch array with room for
  // at most twice those read so far, so that an entry claiming more records
  // than the file gives costs nothing. Not ok when the points cannot all be
  // read (a refused read, the file shortened, no memory: kNoMemory naming
  // the first record without room); `line` then holds none.
  // REQUIRES: lineFormOf(entry) != LineForm::kNoGeometry.
  ReadStatus read(SegmentReader& reader, const SegmentEntry& entry, OGRLineString& line);

 private:
  static constexpr std::size_t kKept = 1 << 16;  // points of scratch kept between segments
  std::vector<OGRRawPoint> scratch_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_LINE_POINTS_H_
