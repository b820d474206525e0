#include "inspect/csv_export.h"

#include "database/shortest_number.h"

namespace talvik {

void CsvExport::begin(const DatabaseHeader&) {
  out_.write("segment,point,latitude,longitude,code\n");
}

void CsvExport::beginSegment(const SegmentEntry& entry) {
  lead_ = std::to_string(entry.segment) + ',';
  code_ = ',' + shortestText(entry.segmentCode) + '\n';
  point_ = 0;
}

void CsvExport::points(std::span<const GeoPoint> block) {
  text_.clear();
  for (const GeoPoint& point : block) {
    text_ += lead_;
    appendShortest(text_, ++point_);
    text_ += ',';
    appendShortest(text_, point.latitude);
    text_ += ',';
    appendShortest(text_, point.longitude);
    text_ += code_;
  }
  out_.write(text_);
}

}  // namespace talvik
