/*
 * Formats segments as GeoJSON text straight into memory lent by the output sink. begin opens the
 * collection; each segment then takes one beginSegment, its points in as many blocks as they come,
 * and one endSegment; end closes the collection. beginSegment keeps the entry, the line form and
 * the number's text, and endSegment needs them to close the geometry and write the properties.
 * Each room is asked for at its largest possible size and committed at the size used.
 */
#include "inspect/geojson_export.h"

#include <algorithm>
#include <string>
#include <cstring>
#include <string_view>

#include "base/code_page_437.h"
#include "database/format/geo_box.h"
#include "database/format/segment_fields.h"
#include "database/format/shortest_number.h"
#include "inspect/text_escape.h"

namespace talvik {

namespace {

// The most bytes one position takes with the comma ahead of it.
constexpr std::size_t kPositionBytes = 4 + 2 * kShortestMaxChars;
// Positions formatted into one room of the output.
constexpr std::size_t kPositionsPerRoom = 256;
// The most bytes the start of a feature and its end (with a position of a
// segment of one point) take.
constexpr std::size_t kFeatureStartBytes = 128;
constexpr std::size_t kFeatureEndBytes = 256 + kPositionBytes + 6 * kShortestMaxChars;

// Every key, its comma and its quotes fit the copy made of it.
constexpr bool keysFit() {
  for (const SegmentField& field : kSegmentFields) {
    // The 4 are the comma, two quotes and the colon, so with 24 bytes a name may have up to 20
    // characters. No terminator is counted, since keyLengths_ holds each length.
    if (std::char_traits<char>::length(field.name) + 4 > GeoJsonExport::kKeyBytes) return false;
  }
  return true;
}
static_assert(keysFit());

// Checks no bound: the caller's room must hold the text. Returning the end lets calls be chained.
char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

GeoJsonExport::GeoJsonExport(OutputSink& out) : out_(out) {
  for (int i = 0; i < kSegmentFieldCount; ++i) {
    const std::string key = std::string(i > 0 ? "," : "") + '"' + kSegmentFields[i].name + "\":";
    std::memcpy(keys_[i], key.data(), key.size());
    keyLengths_[i] = key.size();
  }
}

char* GeoJsonExport::putPosition(char* at, const GeoPoint& point) {
  *at++ = '[';
  at = texts_.put(at, point.longitude);
  *at++ = ',';
  at = texts_.put(at, point.latitude);
  *at++ = ']';
  return at;
}

void GeoJsonExport::begin(const DatabaseHeader& header) {
  const GeoBox box = boxOfCorners(header.corners);
  std::string text = "{\"type\":\"FeatureCollection\",\"title\":" +
                     jsonString(fieldTextAsUtf8(header.title)) + ",\"bbox\":[";
  for (const double edge : {box.west, box.south, box.east}) {
    appendShortest(text, edge);
    text += ',';
  }
  appendShortest(text, box.north);
  text += "],\"features\":[";
  out_.write(text);
  first_ = true;
}

void GeoJsonExport::beginSegment(const SegmentEntry& entry) {
  entry_ = entry;
  form_ = lineFormOf(entry);
  firstPoint_ = true;
  char* const start = out_.room(kFeatureStartBytes);
  // The comma goes ahead of a feature, since nothing here knows whether another one follows.
  char* at = put(start, first_ ? "\n" : ",\n");
  first_ = false;
  at = put(at, "{\"type\":\"Feature\",\"id\":");
  idLength_ = static_cast<std::size_t>(putShortest(id_, entry.segment) - id_);
  // Copies the whole array at a fixed size and advances by the used length only; the next put
  // overwrites the surplus.
  std::memcpy(at, id_, sizeof id_);
  at += idLength_;
  // A null geometry opens no coordinates array, so no positions may follow it.
  at = put(at, form_ == LineForm::kNoGeometry
                   ? ",\"geometry\":null"
                   : ",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[");
  out_.commit(static_cast<std::size_t>(at - start));
}

void GeoJsonExport::points(std::span<const GeoPoint> block) {
  while (!block.empty()) {
    // A block of 600 points goes out as 256, 256 and 88.
    const std::size_t n = std::min(block.size(), kPositionsPerRoom);
    char* const start = out_.room(n * kPositionBytes);
    char* at = start;
    for (const GeoPoint& point : block.first(n)) {
      // The flag outlives the call, so a later block of the same segment starts with a comma.
      if (firstPoint_) {
        onlyPoint_ = point;
        firstPoint_ = false;
      } else {
        *at++ = ',';
      }
      at = putPosition(at, point);
    }
    out_.commit(static_cast<std::size_t>(at - start));
    block = block.subspan(n);
  }
}

void GeoJsonExport::endSegment() {
  char* const start = out_.room(kFeatureEndBytes);
  char* at = start;
  if (form_ == LineForm::kPointTwice) {
    *at++ = ',';
    at = putPosition(at, onlyPoint_);
  }
  if (form_ != LineForm::kNoGeometry) at = put(at, "]}");
  at = put(at, ",\"properties\":{");
  for (int i = 0; i < kSegmentFieldCount; ++i) {
    std::memcpy(at, keys_[i], kKeyBytes);
    at += keyLengths_[i];
    if (i == kSegmentField) {
      std::memcpy(at, id_, sizeof id_);
      at += idLength_;
      continue;
    }
    // Narrowing to float below keeps the text short: a stored 0.1 is written as 0.1, not as
    // 0.10000000149011612.
    const double value = segmentFieldValue(entry_, static_cast<SegmentFieldIndex>(i));
    // A readable segment's record numbers are whole numbers from 1, written
    // as integers: 10000000, not the shorter 1e+07 of a single.
    at = kSegmentFields[i].whole ? putShortest(at, static_cast<std::uint64_t>(value))
                                 : lastReals_[i].put(at, static_cast<float>(value));
  }
  at = put(at, "}}");
  out_.commit(static_cast<std::size_t>(at - start));
}

// With no segments this still closes an empty, valid array.
void GeoJsonExport::end() { out_.write("\n]}\n"); }

}  // namespace talvik
