#include "gdal/segdb_names.h"

#include <algorithm>
#include <cerrno>

#include "database/files/database_names.h"
#include "database/format/mbf.h"
#include "database/format/records.h"
#include "gdal/vsi_file_system.h"

namespace talvik {

bool startsWithIndexHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < IndexHeaderRecord::size) return false;
  // A non-zero MBF single has exactly one encoding, so the bytes say 5.
  MbfSingle five{};
  if (toMbfSingle(static_cast<float>(kHeaderRecords), five).failed()) return false;
  const auto field = bytes.subspan(IndexHeaderRecord::pointHeaderCount.offset,
                                   IndexHeaderRecord::pointHeaderCount.width);
  return std::equal(field.begin(), field.end(), five.begin());
}

std::string findCoordinateFile(GDALOpenInfo* openInfo) {
  VsiFileSystem files;
  const DatabaseNames names = databaseNamesOf(files, openInfo->pszFilename);
  const OpenedReadable found = files.openForReading(names.coordinates);
  return found.error == 0 || (found.error != ENOENT && found.error != EISDIR)
             ? names.coordinates
             : std::string();
}

}  // namespace talvik
