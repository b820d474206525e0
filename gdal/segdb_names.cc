#include "gdal/segdb_names.h"

#include <cpl_conv.h>
#include <cpl_port.h>

#include <algorithm>
#include <cstring>

#include "database/mbf.h"
#include "database/records.h"

namespace talvik {

// GDAL's file name helpers compare and replace extensions in ASCII, whatever
// the host's locale.
bool hasIndexExtension(const std::string& path) {
  return EQUAL(CPLGetExtension(path.c_str()), "ndx");
}

std::array<std::string, 2> coordinateFileCandidates(const std::string& indexPath) {
  const std::string upper = CPLResetExtension(indexPath.c_str(), "LSF");
  const std::string lower = CPLResetExtension(indexPath.c_str(), "lsf");
  if (std::strcmp(CPLGetExtension(indexPath.c_str()), "NDX") == 0) return {upper, lower};
  return {lower, upper};
}

bool startsWithIndexHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < IndexHeaderRecord::size) return false;
  // A non-zero MBF single has exactly one encoding, so the bytes say 5.
  MbfSingle five{};
  if (toMbfSingle(5.0F, five).failed()) return false;
  const auto field = bytes.subspan(IndexHeaderRecord::pointHeaderCount.offset,
                                   IndexHeaderRecord::pointHeaderCount.width);
  return std::equal(field.begin(), field.end(), five.begin());
}

}  // namespace talvik
