// Attribute filters that name one segment: "FID = 12" or "segment = 12" (the
// constant on either side, an integer). The layer answers them by reading
// that one segment; every other filter is left to GDAL's own evaluation.
#ifndef TALVIK_GDAL_SEGDB_SEGMENT_FILTER_H_
#define TALVIK_GDAL_SEGDB_SEGMENT_FILTER_H_

#include <ogr_feature.h>

#include <optional>

namespace talvik {

// The number the compiled filter compares the FID or the field
// `segmentField` with, when that equality is the whole filter; nullopt for
// any other filter. The number is as written, which may be no segment at all
// (0, negative, beyond the last).
std::optional<GIntBig> segmentNamedBy(OGRFeatureQuery& query, const OGRFeatureDefn& definition,
                                      int segmentField);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_SEGMENT_FILTER_H_
