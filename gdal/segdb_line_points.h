// The points of one segment as GDAL's geometry takes them: read from the
// reader and decoded straight into an array of OGRRawPoint (x longitude,
// y latitude), which OGRLineString::setPoints copies in one call. The
// layer's features and any other reader of lines go through here, so that
// a line comes out the same whichever way it is read.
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
  // ok), in record order; for a segment of one point (LineForm::kPointTwice)
  // that point twice. The array has room for at most twice the points read
  // so far and never for more than the entry names, so that an entry that
  // claims more records than the file gives costs nothing. Not ok when the
  // points cannot all be read (a refused read, the file shortened, no
  // memory: kNoMemory naming the first record without room).
  // REQUIRES: lineFormOf(entry) != LineForm::kNoGeometry.
  ReadStatus read(SegmentReader& reader, const SegmentEntry& entry);

  // The points read last; valid until the next read or trim.
  const OGRRawPoint* data() const { return scratch_.data(); }
  std::size_t size() const { return count_; }
  // Their box merged into `box`.
  void mergeInto(OGREnvelope& box) const;

  // After a segment far longer than most, the room it took is given back.
  void trim();

 private:
  static constexpr std::size_t kKept = 1 << 16;  // points
  std::vector<OGRRawPoint> scratch_;
  std::size_t count_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_LINE_POINTS_H_
