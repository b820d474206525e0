/*
 * Turns a title given as UTF-8 into the fixed-length code page 437 bytes of a title record, and
 * warns when characters are lost. encodeTitle reports a refusal in its result and raises no GDAL
 * error; warnOfCutTitle takes that result with the same text. Both walk the text with decodeAt,
 * which relies on the UTF-8 check that encodeTitle makes first.
 */
#include "gdal/segdb_title.h"

#include <cpl_string.h>

#include "base/code_page_437.h"
#include "database/format/records.h"

namespace talvik {

namespace {

// The code point of the UTF-8 character at `text[at]` and its length.
// REQUIRES: text is valid UTF-8 (CPLIsUTF8).
char32_t decodeAt(const std::string& text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The mask drops the length marker of the lead byte. For E2 82 AC (the euro sign) length is 3
  // and the mask 0x0F, and the value grows from 0x2 over 0x82 to 0x20AC.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    cp = cp << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return cp;
}

}  // namespace

TitleEncoding encodeTitle(std::string_view utf8) {
  TitleEncoding encoding;
  const std::string text(utf8);
  if (CPLIsUTF8(text.c_str(), static_cast<int>(text.size())) == FALSE ||
      text.find('\0') != std::string::npos) {
    encoding.refusal = "the text is not UTF-8";
    return encoding;
  }
  std::size_t length = 0;
  std::size_t at = 0;
  for (; at < text.size() && encoding.bytes.size() < kTitleLength; at += length) {
    const std::optional<unsigned char> byte = cp437ByteOf(decodeAt(text, at, length));
    if (!byte) {
      encoding.refusal = "'" + text.substr(at, length) + "' has no code page 437 glyph";
      encoding.bytes.clear();
      return encoding;
    }
    encoding.bytes.push_back(static_cast<char>(*byte));
  }
  // One byte is stored per character, so a title of 23 ASCII characters leaves the loop with `at`
  // at 16 and counts as cut.
  encoding.cut = at < text.size();
  encoding.bytes.resize(kTitleLength, ' ');
  return encoding;
}

void warnOfCutTitle(std::string_view what, std::string_view given, const TitleEncoding& encoding) {
  if (!encoding.ok()) return;
  if (what == kLayerNameAsTitle && given == "SELECT") {
    CPLError(CE_Warning, CPLE_AppDefined,
             "SEGDB: the title is SELECT, the name GDAL gives the result of an SQL statement; "
             "name the layer with -nln, or give the title with -dsco TITLE=");
  }
  if (!encoding.cut) return;
  // The kept characters as given: the first 16 of the UTF-8 text.
  const std::string text(given);
  // Walks characters, not bytes, so that the quoted text never ends inside a multi-byte character.
  std::size_t end = 0;
  for (std::size_t kept = 0; end < text.size() && kept < kTitleLength; ++kept) {
    std::size_t length = 0;
    decodeAt(text, end, length);
    end += length;
  }
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: %s '%s' is cut to the 16 characters of a title: '%s'",
           std::string(what).c_str(), text.c_str(), text.substr(0, end).c_str());
}

}  // namespace talvik
