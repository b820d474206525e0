// How the SEGDB driver knows a segment data base by its file names and its
// first bytes, and the texts it shows of one.
#ifndef TALVIK_GDAL_SEGDB_NAMES_H_
#define TALVIK_GDAL_SEGDB_NAMES_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace talvik {

// A file name ending in ".ndx" in any letter case.
bool hasIndexExtension(const std::string& path);

// The names the coordinate file of the index file `indexPath` may have, the
// likelier first: its extension replaced by ".LSF" or ".lsf", upper case
// first after ".NDX" and lower case first after any other spelling
// (GRID1.NDX: GRID1.LSF, then GRID1.lsf; grid1.ndx or Grid1.Ndx: .lsf first).
// REQUIRES: hasIndexExtension(indexPath).
std::array<std::string, 2> coordinateFileCandidates(const std::string& indexPath);

// The first bytes of a file hold an index header record: at least one
// whole record, whose pointHeaderCount is 5.
bool startsWithIndexHeader(std::span<const std::uint8_t> bytes);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_NAMES_H_
