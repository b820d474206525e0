// How the SEGDB driver knows a segment data base by its file names and its
// first bytes, and the texts it shows of one.
#ifndef TALVIK_GDAL_SEGDB_NAMES_H_
#define TALVIK_GDAL_SEGDB_NAMES_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvik {

// A file name ending in ".ndx" in any letter case.
bool hasIndexExtension(std::string_view path);

// The names the coordinate file of the index file `indexPath` may have, the
// likelier first: its extension replaced by ".LSF" or ".lsf", in the case of
// the index file's extension first (GRID1.NDX: GRID1.LSF, then GRID1.lsf).
// REQUIRES: hasIndexExtension(indexPath).
std::array<std::string, 2> coordinateFileCandidates(std::string_view indexPath);

// The first bytes of a file hold an index header record: at least one
// whole record, whose pointHeaderCount is 5.
bool startsWithIndexHeader(std::span<const std::uint8_t> bytes);

// The title record's 16 bytes as UTF-8 text: each byte as the code page 437
// character the console shows for it, trailing blanks dropped.
std::string titleText(std::string_view title);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_NAMES_H_
