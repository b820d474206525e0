#include "inspect/geojson_export.h"

#include "base/code_page_437.h"
#include "database/geo_box.h"
#include "database/shortest_number.h"
#include "inspect/text_escape.h"

namespace talvik {

namespace {

void appendPosition(std::string& text, const GeoPoint& point) {
  text += '[';
  appendShortest(text, point.longitude);
  text += ',';
  appendShortest(text, point.latitude);
  text += ']';
}

void appendProperty(std::string& text, const char* name, float value) {
  text += ",\"";
  text += name;
  text += "\":";
  appendShortest(text, value);
}

}  // namespace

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
  text_.clear();
  text_ += first_ ? "\n" : ",\n";
  first_ = false;
  text_ += "{\"type\":\"Feature\",\"id\":";
  appendShortest(text_, entry.segment);
  text_ += form_ == LineForm::kNoGeometry ? ",\"geometry\":null"
                                         : ",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
  out_.write(text_);
}

void GeoJsonExport::points(std::span<const GeoPoint> block) {
  text_.clear();
  for (const GeoPoint& point : block) {
    if (!firstPoint_) text_ += ',';
    if (firstPoint_) onlyPoint_ = point;
    firstPoint_ = false;
    appendPosition(text_, point);
  }
  out_.write(text_);
}

void GeoJsonExport::endSegment() {
  text_.clear();
  if (form_ == LineForm::kPointTwice) {
    text_ += ',';
    appendPosition(text_, onlyPoint_);
  }
  if (form_ != LineForm::kNoGeometry) text_ += "]}";
  text_ += ",\"properties\":{\"segment\":";
  appendShortest(text_, entry_.segment);
  text_ += ",\"code\":";
  appendShortest(text_, entry_.segmentCode);
  // A readable segment's record numbers are whole numbers from 1, written as
  // integers: 10000000, not the shorter 1e+07 of a single.
  text_ += ",\"first_record\":";
  appendShortest(text_, static_cast<std::uint64_t>(entry_.firstPointRecord));
  text_ += ",\"last_record\":";
  appendShortest(text_, static_cast<std::uint64_t>(entry_.lastPointRecord));
  appendProperty(text_, "aux1", entry_.auxValue1);
  appendProperty(text_, "aux2", entry_.auxValue2);
  text_ += "}}";
  out_.write(text_);
}

void GeoJsonExport::end() { out_.write("\n]}\n"); }

}  // namespace talvik
