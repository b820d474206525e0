// The data base as CSV: the header line segment,point,latitude,longitude,code
// and then one row per point, points numbered from 1 within their segment,
// numbers in their shortest form that reads back as the stored value.
#ifndef TALVIK_INSPECT_CSV_EXPORT_H_
#define TALVIK_INSPECT_CSV_EXPORT_H_

#include <string>

#include "inspect/export_writer.h"

namespace talvik {

class CsvExport : public ExportWriter {
 public:
  explicit CsvExport(OutputSink& out) : out_(out) {}
  void begin(const DatabaseHeader& header) override;
  void segment(const Segment& segment) override;
  void end() override {}

 private:
  OutputSink& out_;
  std::string text_;  // the rows of the segment being formed
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_CSV_EXPORT_H_
