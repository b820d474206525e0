// How the SEGDB driver knows a segment data base by its file names and its
// first bytes, and finds its coordinate file.
#ifndef TALVIK_GDAL_SEGDB_NAMES_H_
#define TALVIK_GDAL_SEGDB_NAMES_H_

#include <gdal_priv.h>

#include <cstdint>
#include <span>
#include <string>

#include "database/format/file_name.h"

namespace talvik {

// Which files form a data base is decided in database_names.h, for the
// driver as for talvik and talvik-db.

// The first bytes of a file hold an index header record: at least one
// whole record, whose pointHeaderCount is 5.
bool startsWithIndexHeader(std::span<const std::uint8_t> bytes);

// The coordinate file beside the index file that openInfo names, as found
// (among GDAL's sibling files when it knows them); empty when there is none.
std::string findCoordinateFile(GDALOpenInfo* openInfo);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_NAMES_H_
