// How a data base's header stands against its two files, decided once for
// every reader: the checker, `talvik-db info` and export, the GDAL driver.
// They only phrase what classifyHeader finds.
//
// The layout cannot tell an empty grid from a run that stopped before its
// first segment: both are an index of one record (0 segments, last point
// record 5) beside the five header records of the coordinate file. Such a
// data base is kEmpty, complete as far as the files can tell.
#ifndef TALVIK_DATABASE_HEADER_CLASS_H_
#define TALVIK_DATABASE_HEADER_CLASS_H_

#include <cstdint>

#include "database/format/database_header.h"
#include "database/format/records.h"

namespace talvik {

enum class HeaderKind {
  kComplete,     // sound counts that the files hold, and at least one segment
  kEmpty,        // sound counts that the files hold, and no segment
  kProvisional,  // 0 segments and last point record 5 in front of further records:
                 // a run that did not finish, or an empty data base written over an older one
  kShortFiles,   // sound counts that the files are too short for
  kBadCounts,    // a count that names no records (see CountFault), or points without segments
  kNotDataBase,  // a file shorter than its header records: nothing else is known
};

enum class CountFault {
  kNone,
  kNotWhole,
  kNegative,
  kBeyondExact,  // beyond 2^24 (kMaxRecordNumber)
  kBelowHeader,  // a last point record below 5, among the header records (negatives too)
  kNotFive,      // a point header count other than 5
};

// One count of the index header: as stored, and as a number when sound.
struct HeaderCount {
  float stored = 0;
  CountFault fault = CountFault::kNone;
  std::uint64_t value = 0;  // when sound
  bool sound() const { return fault == CountFault::kNone; }
};

// Records from `first` to `last`; none when first is 0.
struct RecordRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool empty() const { return first == 0; }
};

struct HeaderClass {
  HeaderKind kind = HeaderKind::kNotDataBase;
  HeaderCount segments;     // segmentCount: whole, from 0 up to 2^24
  HeaderCount pointHeader;  // pointHeaderCount: 5
  HeaderCount lastPoint;    // lastPointRecord: whole, from 5 up to 2^24
  std::uint64_t indexRecords = 0;       // whole records in each file
  std::uint64_t coordinateRecords = 0;
  std::uint64_t indexSpareBytes = 0;       // bytes of a partial record at a file's end
  std::uint64_t coordinateSpareBytes = 0;
  bool indexShort = false;        // the index holds fewer entries than `segments` counts
  bool coordinatesShort = false;  // the coordinate file ends before `lastPoint`
  bool provisional = false;       // 0 segments, last point record 5, further records behind
  // 0 segments, yet a last point record beyond 5: the counts disagree (kBadCounts).
  bool pointsWithoutSegments = false;
  // Records behind sound counts, left by an older, longer data base.
  RecordRun indexStale;
  RecordRun coordinateStale;

  // The header's counts agree with the files (kEmpty included).
  bool complete() const { return kind == HeaderKind::kComplete || kind == HeaderKind::kEmpty; }
  // The index entries there are to read: the segment count cut to the
  // entries the index holds (a whole count beyond 2^24 is beyond any index,
  // so every entry there is); 0 for a count not whole or negative.
  std::uint64_t readableSegments() const;
};

HeaderClass classifyHeader(const DatabaseHeader& header, const DatabaseFiles& files);

}  // namespace talvik

#endif  // TALVIK_DATABASE_HEADER_CLASS_H_
