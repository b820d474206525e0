#include "gdal/segdb_names.h"

#include <algorithm>

#include "database/format/mbf.h"
#include "database/format/records.h"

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
  const std::string indexPath = openInfo->pszFilename;
  char** siblings = openInfo->GetSiblingFiles();
  for (const std::string& candidate : coordinateFileCandidates(indexPath)) {
    if (siblings != nullptr) {
      if (CSLFindStringCaseSensitive(siblings, CPLGetFilename(candidate.c_str())) >= 0) {
        return candidate;
      }
      continue;
    }
    VSIStatBufL stat{};
    if (VSIStatExL(candidate.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
        !VSI_ISDIR(stat.st_mode)) {
      return candidate;
    }
  }
  return {};
}

}  // namespace talvik
