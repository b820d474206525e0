#include "inspect/csv_export.h"

#include "database/shortest_number.h"

namespace talvik {

void CsvExport::begin(const DatabaseHeader&) {
  out_.write("segment,point,latitude,longitude,code\n");
}

void CsvExport::segment(const Segment& segment) {
  text_.clear();
  const std::string lead = std::to_string(segment.entry.segment) + ',';
  std::string code = ',' + shortestText(segment.entry.segmentCode) + '\n';
  for (std::size_t i = 0; i < segment.points.size(); ++i) {
    text_ += lead;
    appendShortest(text_, i + 1);
    text_ += ',';
    appendShortest(text_, segment.points[i].latitude);
    text_ += ',';
    appendShortest(text_, segment.points[i].longitude);
    text_ += code;
  }
  out_.write(text_);
}

}  // namespace talvik
