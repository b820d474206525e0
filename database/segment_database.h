// The data base writer: creates or reopens the two files of a segment data
// base (NAME.NDX, 20-byte index records; NAME.LSF, 16-byte coordinate
// records) and stores records at their record numbers.
//
// Each file has one zero-filled record buffer, created when the file is
// opened. Every write places its fields into the buffer and stores the whole
// buffer as one record with one positioned write; bytes a write does not
// place keep what the buffer held before. Nothing is cached: every record
// reaches the file system when it is written. Closing writes nothing.
#ifndef TALVIK_DATABASE_SEGMENT_DATABASE_H_
#define TALVIK_DATABASE_SEGMENT_DATABASE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/failure_code.h"
#include "database/file_system.h"

namespace talvik {

struct Corner {
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
};

// North-west, south-west, south-east, north-east.
using CornerTable = std::array<Corner, 4>;

class SegmentDatabase {
 public:
  explicit SegmentDatabase(FileSystem& files);
  SegmentDatabase(const SegmentDatabase&) = delete;
  SegmentDatabase& operator=(const SegmentDatabase&) = delete;
  // Releases any file still open, ignoring refusals.
  ~SegmentDatabase();

  // Opens or creates NAME.NDX, then NAME.LSF (letters a-z of the last path
  // component upper-cased), without shortening either.
  // REQUIRES: no data base is open.
  FailureCode openDatabase(std::string_view name);

  // Index record 1, then coordinate records 1 (title) and 2-5 (corners).
  // REQUIRES: open; title.size() == 16.
  FailureCode writeHeaders(float segmentCount, float pointHeaderCount, float lastPointRecord,
                           std::string_view title, const CornerTable& corners);

  // Index record segmentNumber + 1.
  FailureCode writeIndexEntry(float segmentNumber, float firstPointRecord, float lastPointRecord,
                              float segmentCode, float auxValue1, float auxValue2);

  // Coordinate record recordNumber.
  FailureCode writePoint(float recordNumber, double latitude, double longitude);

  // Closes the coordinate file, then the index file; passes over a file that
  // is not open.
  FailureCode closeDatabase();

  bool isOpen() const;

 private:
  FileSystem& files_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_DATABASE_H_
