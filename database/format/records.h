// Record layouts of the two data base files, as named field offsets and
// widths. Both files are nothing but fixed-length records numbered from 1:
// record r occupies bytes (r - 1) * length up to (r - 1) * length + length - 1.
//
// Index file (20-byte records): record 1 is the IndexHeaderRecord, record
// n + 1 the IndexEntryRecord of segment n. Coordinate file (16-byte records):
// record 1 is the TitleRecord, records 2-5 the CornerRecords (north-west,
// south-west, south-east, north-east), records 6 onward PointRecords.
// Numbers are MBF singles in the index file and MBF doubles in the
// coordinate file (mbf.h); the title is 16 single-byte characters.
#ifndef TALVIK_DATABASE_RECORDS_H_
#define TALVIK_DATABASE_RECORDS_H_

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace talvik {

struct RecordField {
  std::size_t offset;
  std::size_t width;
  constexpr std::size_t end() const { return offset + width; }
};

inline constexpr std::size_t kIndexRecordLength = 20;
inline constexpr std::size_t kCoordinateRecordLength = 16;
inline constexpr std::size_t kMaxRecordLength = 20;
inline constexpr std::size_t kTitleLength = 16;

// The coordinate file's title and four corners come ahead of the points.
inline constexpr std::uint64_t kHeaderRecords = 5;
inline constexpr std::uint64_t kFirstPointRecord = kHeaderRecords + 1;

// Record numbers and counts are held as MBF singles and become integers by
// rounding to nearest, ties to even; a single holds every whole number up to
// 2^24 exactly, and none beyond it can be told from its neighbours. So a
// count or record number names records only when it is whole, not negative
// and at most 2^24.
inline constexpr std::uint64_t kMaxRecordNumber = 16'777'216;  // 2^24
// What every message says after a number beyond it.
inline constexpr const char* kBeyondExactReason =
    " is beyond 16777216, the last whole number a single holds exactly";

inline bool isWhole(float value) { return std::nearbyint(value) == value; }

enum class NumberFault { kNone, kNotWhole, kNegative, kBeyondExact };

inline NumberFault recordNumberFault(float value) {
  if (!isWhole(value)) return NumberFault::kNotWhole;
  if (value < 0) return NumberFault::kNegative;
  if (value > static_cast<float>(kMaxRecordNumber)) return NumberFault::kBeyondExact;
  return NumberFault::kNone;
}

// REQUIRES: recordNumberFault(value) == NumberFault::kNone.
inline std::uint64_t recordNumberOf(float value) {
  return static_cast<std::uint64_t>(std::nearbyint(value));
}

struct IndexHeaderRecord {
  static constexpr RecordField segmentCount{0, 4};
  static constexpr RecordField pointHeaderCount{4, 4};
  static constexpr RecordField lastPointRecord{8, 4};
  static constexpr RecordField reserved{12, 8};  // zero bytes
  static constexpr std::size_t size = kIndexRecordLength;
};

struct IndexEntryRecord {
  static constexpr RecordField firstPointRecord{0, 4};
  static constexpr RecordField lastPointRecord{4, 4};
  static constexpr RecordField segmentCode{8, 4};
  static constexpr RecordField auxValue1{12, 4};
  static constexpr RecordField auxValue2{16, 4};
  static constexpr std::size_t size = kIndexRecordLength;
};

struct TitleRecord {
  static constexpr RecordField title{0, kTitleLength};
  static constexpr std::size_t size = kCoordinateRecordLength;
};

struct CornerRecord {
  static constexpr RecordField latitude{0, 8};
  static constexpr RecordField longitude{8, 8};
  static constexpr std::size_t size = kCoordinateRecordLength;
};

using PointRecord = CornerRecord;  // the same layout

// The fields of each record follow each other without gaps and fill it.
static_assert(IndexHeaderRecord::pointHeaderCount.offset == IndexHeaderRecord::segmentCount.end());
static_assert(IndexHeaderRecord::lastPointRecord.offset ==
              IndexHeaderRecord::pointHeaderCount.end());
static_assert(IndexHeaderRecord::reserved.offset == IndexHeaderRecord::lastPointRecord.end());
static_assert(IndexHeaderRecord::reserved.end() == IndexHeaderRecord::size);
static_assert(IndexEntryRecord::lastPointRecord.offset == IndexEntryRecord::firstPointRecord.end());
static_assert(IndexEntryRecord::segmentCode.offset == IndexEntryRecord::lastPointRecord.end());
static_assert(IndexEntryRecord::auxValue1.offset == IndexEntryRecord::segmentCode.end());
static_assert(IndexEntryRecord::auxValue2.offset == IndexEntryRecord::auxValue1.end());
static_assert(IndexEntryRecord::auxValue2.end() == IndexEntryRecord::size);
static_assert(TitleRecord::title.end() == TitleRecord::size);
static_assert(CornerRecord::longitude.offset == CornerRecord::latitude.end());
static_assert(CornerRecord::longitude.end() == CornerRecord::size);

}  // namespace talvik

#endif  // TALVIK_DATABASE_RECORDS_H_
