// What `talvik-db info` shows of a data base: the title; the box, its corners
// in degrees, minutes and seconds with compass letters and in decimal
// degrees; the counts; the file sizes; whether the header is complete,
// provisional (a run that did not finish, or an empty data base written
// over an older one) or damaged; records behind the counts; and for a
// graticule its spacings, taken from its first meridian and first parallel
// piece (found by a binary search over the segments: a few reads, however
// large the data base).
#ifndef TALVIK_INSPECT_INFO_REPORT_H_
#define TALVIK_INSPECT_INFO_REPORT_H_

#include <optional>

#include "database/segments/segment_reader.h"
#include "inspect/output_sink.h"

namespace talvik {

// Writes the report, one "field: value" line after another. A segment read
// that fails only leaves the spacings out.
void writeInfoReport(SegmentReader& reader, OutputSink& out);

struct GraticuleSpacings {
  double latitude = 0, longitude = 0;  // degrees
};

// The spacings of a graticule: meridian pieces (two points each) followed
// by parallel pieces (points of one latitude), as talvik writes them; none
// for any other data base or when a read fails. Reads a few segments, where
// the reader then stands.
std::optional<GraticuleSpacings> graticuleSpacings(SegmentReader& reader);

}  // namespace talvik

#endif  // TALVIK_INSPECT_INFO_REPORT_H_
