// The data base as CSV: the header line segment,point,latitude,longitude,code
// and then one row per point, points numbered from 1 within their segment,
// numbers in their shortest form that reads back as the stored value,
// formatted straight into the output's room (OutputSink::room).
#ifndef TALVIK_INSPECT_CSV_EXPORT_H_
#define TALVIK_INSPECT_CSV_EXPORT_H_

#include <cstddef>
#include <cstdint>

#include "database/format/shortest_number.h"
#include "inspect/coordinate_texts.h"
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

  static constexpr std::size_t kLeadBytes = kShortestMaxChars + 1;  // "segment,"
  static constexpr std::size_t kCodeBytes = kShortestMaxChars + 2;  // ",code\n"

 private:
  OutputSink& out_;
  CoordinateTexts texts_;
  LastText codeText_;  // codes are mostly the same from segment to segment
  char lead_[kLeadBytes] = {};  // "segment,"
  std::size_t leadLength_ = 0;
  char code_[kCodeBytes] = {};  // ",code\n"
  std::size_t codeLength_ = 0;
  std::uint64_t point_ = 0;  // the number of the point last written
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_CSV_EXPORT_H_
