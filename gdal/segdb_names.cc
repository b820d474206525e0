#include "gdal/segdb_names.h"

#include <algorithm>

#include "database/mbf.h"
#include "database/records.h"

namespace talvik {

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
