// The data base as GeoJSON (RFC 7946): one FeatureCollection with a "bbox"
// from the corners ([west, south, east, north]) and the title as the member
// "title"; one Feature per segment, "id" its segment number, a LineString of
// [longitude, latitude] positions, and the properties of segment_fields.h
// (segment, code, first_record, last_record, aux1, aux2). Segment and record
// numbers are integers; every other number is written in its shortest form
// that reads back as the same value (the stored double of a coordinate, the
// stored single of the code and the aux values). A segment of one point or
// of none is written as line_form.h decides: the point twice, or the
// geometry null. One feature per line. The text is formatted straight into
// the output's room (OutputSink::room), with no string in between.
#ifndef TALVIK_INSPECT_GEOJSON_EXPORT_H_
#define TALVIK_INSPECT_GEOJSON_EXPORT_H_

#include <string>

#include "database/segments/line_form.h"
#include "database/format/segment_fields.h"
#include "inspect/coordinate_texts.h"
#include "inspect/export_writer.h"

namespace talvik {

class GeoJsonExport : public ExportWriter {
 public:
  explicit GeoJsonExport(OutputSink& out);
  void begin(const DatabaseHeader& header) override;
  void beginSegment(const SegmentEntry& entry) override;
  void points(std::span<const GeoPoint> block) override;
  void endSegment() override;
  void end() override;

  // Each field's key with what goes before it ("segment": and ,"code": and
  // so on) is copied whole, in this many bytes.
  static constexpr std::size_t kKeyBytes = 24;

 private:
  // "[longitude,latitude]" at `at`; returns its end.
  char* putPosition(char* at, const GeoPoint& point);

  OutputSink& out_;
  CoordinateTexts texts_;
  // The text of each real field's last value: a data base's codes and aux
  // values are mostly the same from segment to segment.
  LastText lastReals_[kSegmentFieldCount];
  char keys_[kSegmentFieldCount][kKeyBytes] = {};
  std::size_t keyLengths_[kSegmentFieldCount] = {};
  // The segment number's text, written as the id and again as a property.
  char id_[kShortestMaxChars] = {};
  std::size_t idLength_ = 0;
  bool first_ = true;
  SegmentEntry entry_;
  LineForm form_ = LineForm::kAsStored;
  bool firstPoint_ = true;
  GeoPoint onlyPoint_;  // of a kPointTwice segment
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_GEOJSON_EXPORT_H_
