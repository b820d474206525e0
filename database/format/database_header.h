// A data base's header as stored, and its two files as found: what every
// reader of the header (the reader itself, classifyHeader, the checker, the
// driver) shares.
#ifndef TALVIK_DATABASE_DATABASE_HEADER_H_
#define TALVIK_DATABASE_DATABASE_HEADER_H_

#include <array>
#include <cstdint>
#include <string>

#include "database/format/geo_point.h"
#include "database/format/records.h"

namespace talvik {

// Index record 1 and coordinate records 1-5, decoded as stored.
struct DatabaseHeader {
  float segmentCount = 0;
  float pointHeaderCount = 0;
  float lastPointRecord = 0;
  std::array<std::uint8_t, 8> reserved{};  // index header bytes 12-19
  std::string title;                       // the 16 bytes of the title record
  CornerTable corners{};                   // north-west, south-west, south-east, north-east
};

// The two files as found.
struct DatabaseFiles {
  std::string indexName;        // e.g. "GRID1.NDX"
  std::string coordinateName;   // e.g. "GRID1.LSF"
  std::uint64_t indexBytes = 0;
  std::uint64_t coordinateBytes = 0;
  // Whole records in each file (a partial last record is not counted).
  std::uint64_t indexRecords() const { return indexBytes / kIndexRecordLength; }
  std::uint64_t coordinateRecords() const { return coordinateBytes / kCoordinateRecordLength; }
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_DATABASE_HEADER_H_
