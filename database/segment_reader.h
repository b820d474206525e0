// The data base reader: reads a segment data base (NAME.NDX and NAME.LSF)
// back, in the layouts of records.h, whoever wrote it. It gives the header,
// streams the segments in index order and reads any one segment directly.
//
// The reader trusts nothing in the files. Header counts and record numbers
// are decoded as they are stored; a number that cannot be a record number
// (not whole, negative, beyond the file) makes the segment that holds it
// unreadable with a kCorrupt status naming the file and record, and the
// stream goes on with the next segment. Records behind the header's counts
// (left by an older, longer data base) are ignored here and reported by the
// checker.
//
// Memory does not grow with the data base: the reader holds one block of each
// file and the points of one segment. The files are read in large blocks,
// never one system call per record.
#ifndef TALVIK_DATABASE_SEGMENT_READER_H_
#define TALVIK_DATABASE_SEGMENT_READER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/readable_file.h"
#include "database/record_blocks.h"

namespace talvik {

struct GeoPoint {
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
};

// What a reader reports that went wrong.
struct ReadStatus {
  enum class Kind { kOk, kSystem, kCorrupt };
  Kind kind = Kind::kOk;
  int error = 0;             // errno, for kSystem
  std::string file;          // the file's name as opened, e.g. "GRID1.NDX"
  std::uint64_t record = 0;  // record number (from 1) the problem is in; 0 for the whole file
  std::string detail;        // for kCorrupt: what is wrong, in lower case, e.g. "first point record 4.5 is not a whole number"

  bool ok() const { return kind == Kind::kOk; }
  // "GRID1.NDX: No such file or directory" (the system's own reason), or
  // "GRID1.NDX record 14: first point record 4.5 is not a whole number".
  std::string message() const;
};

// Index record 1 and coordinate records 1-5, decoded as stored.
struct DatabaseHeader {
  float segmentCount = 0;
  float pointHeaderCount = 0;
  float lastPointRecord = 0;
  std::array<std::uint8_t, 8> reserved{};  // index header bytes 12-19
  std::string title;                       // the 16 bytes of the title record
  std::array<GeoPoint, 4> corners{};       // north-west, south-west, south-east, north-east
};

// The two files as found.
struct DatabaseFiles {
  std::string indexName;        // e.g. "GRID1.NDX"
  std::string coordinateName;   // e.g. "GRID1.LSF"
  std::uint64_t indexBytes = 0;
  std::uint64_t coordinateBytes = 0;
  // Whole records in each file (a partial last record is not counted).
  std::uint64_t indexRecords() const;
  std::uint64_t coordinateRecords() const;
};

// Index record segment + 1, decoded as stored.
struct SegmentEntry {
  std::uint64_t segment = 0;  // from 1
  float firstPointRecord = 0;
  float lastPointRecord = 0;
  float segmentCode = 0;
  float auxValue1 = 0;
  float auxValue2 = 0;
};

struct Segment {
  SegmentEntry entry;
  std::vector<GeoPoint> points;  // records firstPointRecord to lastPointRecord, in order
};

// The index and coordinate file names that SegmentReader::openByName opens
// for a data base name.
struct DatabaseFileNames {
  std::string index;
  std::string coordinates;
};
DatabaseFileNames databaseFileNames(std::string_view name);

class SegmentReader {
 public:
  // Reads the header from the two files. Fails (kSystem or kCorrupt) when the
  // index file is shorter than its header record or the coordinate file
  // shorter than its five header records, or a read is refused.
  static ReadStatus open(std::unique_ptr<ReadableFile> index, std::string indexName,
                         std::unique_ptr<ReadableFile> coordinates, std::string coordinateName,
                         std::unique_ptr<SegmentReader>& reader);

  // Opens NAME.NDX and NAME.LSF by the writer's name rules (letters a-z of
  // the last path component upper-cased, an extension ".NDX" or ".LSF" in
  // any case dropped first: "grid1", "GRID1" and "grid1.ndx" name the same
  // data base), then as open() above. A refused open is kSystem with errno.
  static ReadStatus openByName(ReadableFiles& files, std::string_view name,
                               std::unique_ptr<SegmentReader>& reader);

  const DatabaseHeader& header() const;
  const DatabaseFiles& files() const;

  // The number of segments the stream gives: the header's segmentCount when
  // it is a whole number from 0 up, cut to the index records the file holds;
  // 0 otherwise.
  std::uint64_t segmentCount() const;

  // Back to segment 1.
  void rewind();

  // The next segment in index order. Returns false at the end (status ok).
  // A segment that cannot be read gives true with a kCorrupt or kSystem
  // status and an empty point list, and the stream goes on. Its entry is
  // still decoded as stored when the index record itself could be read
  // (every kCorrupt status), so a checker can name what is wrong with it.
  bool next(Segment& segment, ReadStatus& status);

  // Segment k (from 1) directly, without disturbing the stream.
  // REQUIRES: 1 <= k <= segmentCount().
  ReadStatus readSegment(std::uint64_t k, Segment& segment);

  // A second reader over the same two files, for another thread: the same
  // header, its own blocks of blockBytes each (its own stream). Null when the
  // files cannot be read by several threads at once.
  // REQUIRES: this reader outlives the sibling; blockBytes >= 20.
  std::unique_ptr<SegmentReader> sibling(std::size_t blockBytes) const;

  ~SegmentReader();
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;

 private:
  SegmentReader(std::unique_ptr<ReadableFile> index, std::unique_ptr<ReadableFile> coordinates);
  SegmentReader(ReadableFile& index, ReadableFile& coordinates, std::size_t blockBytes);
  ReadStatus readHeader();
  ReadStatus corrupt(const std::string& file, std::uint64_t record, std::string detail) const;
  ReadStatus refused(const std::string& file, std::uint64_t record, const RecordRead& read) const;

  std::unique_ptr<ReadableFile> ownIndexFile_;        // null in a sibling
  std::unique_ptr<ReadableFile> ownCoordinateFile_;  // null in a sibling
  ReadableFile& indexFile_;
  ReadableFile& coordinateFile_;
  RecordBlocks indexBlocks_;
  RecordBlocks coordinateBlocks_;
  DatabaseHeader header_;
  DatabaseFiles files_;
  std::uint64_t segmentCount_ = 0;
  std::uint64_t nextSegment_ = 1;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_READER_H_
