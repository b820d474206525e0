#include "inspect/geojson_export.h"

#include "base/code_page_437.h"
#include "database/shortest_number.h"
#include "inspect/corner_box.h"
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
  const CornerBox box = boxOfCorners(header);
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

void GeoJsonExport::segment(const Segment& segment) {
  text_.clear();
  text_ += first_ ? "\n" : ",\n";
  first_ = false;
  text_ += "{\"type\":\"Feature\",\"id\":";
  appendShortest(text_, segment.entry.segment);
  text_ += ",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
  for (std::size_t i = 0; i < segment.points.size(); ++i) {
    if (i > 0) text_ += ',';
    appendPosition(text_, segment.points[i]);
  }
  if (segment.points.size() == 1) {
    text_ += ',';
    appendPosition(text_, segment.points[0]);
  }
  text_ += "]},\"properties\":{\"segment\":";
  appendShortest(text_, segment.entry.segment);
  text_ += ",\"code\":";
  appendShortest(text_, segment.entry.segmentCode);
  // A readable segment's record numbers are whole numbers from 1, written as
  // integers: 10000000, not the shorter 1e+07 of a single.
  text_ += ",\"first_record\":";
  appendShortest(text_, static_cast<std::uint64_t>(segment.entry.firstPointRecord));
  text_ += ",\"last_record\":";
  appendShortest(text_, static_cast<std::uint64_t>(segment.entry.lastPointRecord));
  appendProperty(text_, "aux1", segment.entry.auxValue1);
  appendProperty(text_, "aux2", segment.entry.auxValue2);
  text_ += "}}";
  out_.write(text_);
}

void GeoJsonExport::end() { out_.write("\n]}\n"); }

}  // namespace talvik
