// Coordinate records as the reader hands them out, and their points decoded
// in one pass straight to where a caller wants them: a GIS library's point
// array, a column or a text, with no block of points in between. Every
// reader of points decodes them here, so that they come out the same bit for
// bit whichever way they are read (mbf.h's fromMbfDouble, field by field at
// records.h's offsets).
#ifndef TALVIK_DATABASE_POINT_RECORDS_H_
#define TALVIK_DATABASE_POINT_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "database/format/geo_point.h"
#include "database/format/mbf.h"
#include "database/format/records.h"

namespace talvik {

// The MBF double of a record's field.
inline double mbfDoubleAt(const std::uint8_t* record, RecordField field) {
  MbfDouble bytes;
  std::memcpy(bytes.data(), record + field.offset, bytes.size());
  return fromMbfDouble(bytes);
}

// `count` whole coordinate records following each other from `bytes` on
// (PointRecord layout).
struct PointRecords {
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;

  bool empty() const { return count == 0; }
  const std::uint8_t* record(std::size_t i) const { return bytes + i * kCoordinateRecordLength; }
  double latitude(std::size_t i) const { return mbfDoubleAt(record(i), PointRecord::latitude); }
  double longitude(std::size_t i) const { return mbfDoubleAt(record(i), PointRecord::longitude); }
  GeoPoint operator[](std::size_t i) const { return {latitude(i), longitude(i)}; }
};

// Calls put(i, longitude, latitude) for every record i in order: longitude
// first, as GIS libraries take a point (x, y). Inline, so that the decoding
// and the store become one loop.
template <typename Put>
inline void decodeLongitudeLatitude(const PointRecords& records, Put&& put) {
  for (std::size_t i = 0; i < records.count; ++i) {
    put(i, records.longitude(i), records.latitude(i));
  }
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_POINT_RECORDS_H_
