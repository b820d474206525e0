#include "gdal/segdb_names.h"

#include <algorithm>

#include "database/format/mbf.h"
#include "database/format/records.h"
#include "database/files/database_names.h"
#include "gdal/vsi_file_system.h"

namespace talvik {

bool startsWithIndexHeader(std::span<const std::uint8_t> bytes) {
  // The subspan below is undefined on input shorter than the field's end.
  if (bytes.size() < IndexHeaderRecord::size) return false;
  // A non-zero MBF single has exactly one encoding, so the bytes say 5.
  MbfSingle five{};
  if (toMbfSingle(static_cast<float>(kHeaderRecords), five).failed()) return false;
  const auto field = bytes.subspan(IndexHeaderRecord::pointHeaderCount.offset,
                                   IndexHeaderRecord::pointHeaderCount.width);
  return std::equal(field.begin(), field.end(), five.begin());
}

std::string findCoordinateFile(GDALOpenInfo* openInfo) {
  // Which file is the coordinate file is decided in one place
  // (database_names.h), for the driver as for every other reader and writer.
  VsiFileSystem files;
  const DatabaseNames names = databaseNamesOf(files, openInfo->pszFilename);
  VSIStatBufL stat{};
  if (VSIStatExL(names.coordinates.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) ==
          0 &&
      !VSI_ISDIR(stat.st_mode)) {
    return names.coordinates;
  }
  return {};
}

}  // namespace talvik
