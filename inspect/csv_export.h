// The data base as CSV: the header line segment,point,latitude,longitude,code
// and then one row per point, points numbered from 1 within their segment,
// numbers in their shortest form that reads back as the stored value.
#ifndef TALVIK_INSPECT_CSV_EXPORT_H_
#define TALVIK_INSPECT_CSV_EXPORT_H_

#include <cstdint>
#include <string>

#include "inspect/export_writer.h"

namespace talvik {

class CsvExport : public ExportWriter {
 public:
  explicit CsvExport(OutputSink& out) : out_(out) {}
  void begin(const DatabaseHeader& header) override;
  void beginSegment(const SegmentEntry& entry) override;
  void points(std::span<const GeoPoint> block) override;
  void endSegment() override {}
  void end() override {}

 private:
  OutputSink& out_;
  std::string text_;  // the rows of the block being formed
  std::string lead_;  // "segment,"
  std::string code_;  // ",code\n"
  std::uint64_t point_ = 0;  // the number of the point last written
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_CSV_EXPORT_H_
