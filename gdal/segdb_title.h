// The title record of a data base written through GDAL: UTF-8 text (GDAL's
// text encoding) as the code page 437 bytes whose glyphs it shows.
#ifndef TALVIK_GDAL_SEGDB_TITLE_H_
#define TALVIK_GDAL_SEGDB_TITLE_H_

#include <optional>
#include <string>
#include <string_view>

namespace talvik {

struct TitleEncoding {
  std::string bytes;         // exactly kTitleLength bytes, blank-padded, when ok
  std::string refusal;       // why not, when !ok: "'€' has no code page 437 glyph"
  bool cut = false;          // the text has more than 16 characters, when ok
  bool ok() const { return refusal.empty(); }
};

// The first 16 characters of `utf8` as code page 437 bytes, blank-padded to
// 16. Refused: text that is not UTF-8, and a character among the first 16
// that no code page 437 byte shows (characters past the 16th are cut
// unseen, and `cut` says so).
TitleEncoding encodeTitle(std::string_view utf8);

// Where a title comes from, as the warnings name it.
inline constexpr std::string_view kTitleOption = "TITLE";
inline constexpr std::string_view kLayerNameAsTitle = "the layer name";

// Warns (CE_Warning) that `given`, the title `what` names (kTitleOption,
// kLayerNameAsTitle), was cut to the 16 characters of `encoding`; nothing
// when it was not cut. A layer name "SELECT" is warned of too: GDAL gives
// that name to what an SQL statement selects (ogr2ogr -sql without -nln),
// whatever the layer it came from, so the title says nothing of the data.
void warnOfCutTitle(std::string_view what, std::string_view given, const TitleEncoding& encoding);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_TITLE_H_
