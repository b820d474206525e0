#include "gdal/segdb_names.h"

#include <algorithm>
#include <cctype>

#include "console/posix/glyph_encoder.h"
#include "database/mbf.h"
#include "database/records.h"

namespace talvik {
namespace {

constexpr std::string_view kIndexExtension = ".ndx";

bool isLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::islower(c) != 0; });
}

}  // namespace

bool hasIndexExtension(std::string_view path) {
  if (path.size() < kIndexExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kIndexExtension.size());
  return std::equal(tail.begin(), tail.end(), kIndexExtension.begin(),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == b; });
}

std::array<std::string, 2> coordinateFileCandidates(std::string_view indexPath) {
  const std::string_view stem = indexPath.substr(0, indexPath.size() - kIndexExtension.size());
  const std::string upper = std::string(stem) + ".LSF";
  const std::string lower = std::string(stem) + ".lsf";
  if (isLowerCase(indexPath.substr(stem.size()))) return {lower, upper};
  return {upper, lower};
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

std::string titleText(std::string_view title) {
  std::string text;
  for (const char c : title) appendGlyph(text, static_cast<unsigned char>(c), GlyphStyle::kUtf8);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace talvik
