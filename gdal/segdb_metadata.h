// What the SEGDB driver tells GDAL and its clients about itself (the
// driver's metadata: names, help topic, SQL dialects, open options), and the
// open options themselves.
#ifndef TALVIK_GDAL_SEGDB_METADATA_H_
#define TALVIK_GDAL_SEGDB_METADATA_H_

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <optional>

namespace talvik {

// The name of the coordinate system open option; its value is anything
// GDAL's SetFromUserInput takes that names a geographic coordinate system
// ("EPSG:4267", "NAD27", WKT), without reading files or the network.
inline constexpr const char* kSrsOpenOption = "SRS";

// Sets the driver's metadata items: vector, virtual files, long name,
// extension, help topic (the manual page segdb(7)), layer deletion and
// field creation (of an update dataset, segdb_dataset.h), the SQL dialects
// that GDAL runs over any layer (OGRSQL, SQLITE) and the open option list.
void describeSegdbDriver(GDALDriver& driver);

// The coordinate system the open options ask for, into `srs`, longitude
// first; `srs` is left empty without the option (the layer's own WGS 84
// stands). False with a CE_Failure error naming the option for a value GDAL
// does not know or a coordinate system that is not geographic (the files
// hold longitudes and latitudes in degrees).
bool openOptionSrs(CSLConstList openOptions, std::optional<OGRSpatialReference>& srs);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_METADATA_H_
