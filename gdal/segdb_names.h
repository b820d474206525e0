// How the SEGDB driver knows a segment data base by its file names and its
// first bytes, and the texts it shows of one.
#ifndef TALVIK_GDAL_SEGDB_NAMES_H_
#define TALVIK_GDAL_SEGDB_NAMES_H_

#include <cstdint>
#include <span>

#include "database/file_name.h"

namespace talvik {

// hasIndexExtension and coordinateFileCandidates, the driver's rules for the
// file names of a data base, are shared with talvik-db's reader.

// The first bytes of a file hold an index header record: at least one
// whole record, whose pointHeaderCount is 5.
bool startsWithIndexHeader(std::span<const std::uint8_t> bytes);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_NAMES_H_
