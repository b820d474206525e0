// The data base reader: reads a segment data base (NAME.NDX and NAME.LSF)
// back, in the layouts of records.h, whoever wrote it. It gives the header,
// streams the segments in index order and reads any one segment directly.
//
// The reader trusts nothing in the files. Header counts and record numbers
// are decoded as they are stored; a number that cannot be a record number
// (not whole, below 1, beyond 2^24 or beyond the file) makes the segment that
// holds it unreadable with a kCorrupt status naming the file and record, and
// the stream goes on with the next segment. Records behind the header's
// counts (left by an older, longer data base) are ignored here and reported
// by the checker.
//
// Memory does not grow with the data base nor with what an entry claims: the
// reader holds one block of each file, and a segment's points are given a
// block at a time as they are read (readEntry, then readPoints until it gives
// an empty block). The files are read in large blocks, never one system call
// per record. readSegment and next gather a whole segment into a vector that
// grows only with the points read, for callers that know their segments to
// be small.
#ifndef TALVIK_DATABASE_SEGMENT_READER_H_
#define TALVIK_DATABASE_SEGMENT_READER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_header.h"
#include "database/geo_point.h"
#include "database/readable_file.h"
#include "database/record_blocks.h"

namespace talvik {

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

// Index record segment + 1, decoded as stored.
struct SegmentEntry {
  std::uint64_t segment = 0;  // from 1
  float firstPointRecord = 0;
  float lastPointRecord = 0;
  float segmentCode = 0;
  float auxValue1 = 0;
  float auxValue2 = 0;
};

// What keeps a point record number of an entry from naming a record (see
// recordNumberFault): " is not a whole number", " is below 1" or " is beyond
// 16777216, ..."; null for a record number. Whether the record exists is the
// file's matter.
const char* recordNumberProblem(float value);

// The number of points of an entry whose record numbers the reader accepted
// (readEntry gave ok): 0 for an empty range (first = last + 1).
std::uint64_t pointCount(const SegmentEntry& entry);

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
// The index and coordinate file names that openByName reads for `name` among
// `files`: databaseFileNames(name) unless the data base is found under the
// name as typed (openByName).
DatabaseFileNames foundDatabaseFileNames(ReadableFiles& files, std::string_view name);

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
  // data base). A name with an index extension names exactly that file
  // first, when it exists ("coast.ndx" reads coast.ndx beside COAST.NDX).
  // When no such index file exists, the index file named as typed
  // (typedIndexFileNames: "coast" names coast.ndx, else coast.NDX). An index
  // file named as typed goes with the first of coordinateFileCandidates that
  // exists (coast.lsf, then coast.LSF), as data bases written by the GIS
  // driver are named. Then as
  // open() above. A refused open is kSystem with errno; when neither index
  // file exists, ENOENT names the one by talvik's rules (GRID1.NDX).
  static ReadStatus openByName(ReadableFiles& files, std::string_view name,
                               std::unique_ptr<SegmentReader>& reader);

  const DatabaseHeader& header() const;
  const DatabaseFiles& files() const;

  // The number of segments the stream gives: the header's segmentCount when
  // it is a whole number from 0 up, cut to the index records the file holds;
  // 0 otherwise (HeaderClass::readableSegments).
  std::uint64_t segmentCount() const;

  // Back to segment 1.
  void rewind();

  // The most points readPoints gives at once.
  static constexpr std::size_t kPointsPerBlock = 4096;

  // Index entry k (from 1) directly, without disturbing the stream: decoded
  // as stored, its record numbers checked against the coordinate file. When
  // they name records of it (status ok), readPoints then gives its points.
  // Otherwise kCorrupt (the entry is still decoded as stored, so that a
  // checker can name what is wrong with it) or kSystem, and no points.
  // REQUIRES: 1 <= k <= segmentCount().
  ReadStatus readEntry(std::uint64_t k, SegmentEntry& entry);

  // The next entry in index order, as readEntry. Returns false at the end
  // (status ok); an entry that cannot be read gives true with its status,
  // and the stream goes on.
  bool nextEntry(SegmentEntry& entry, ReadStatus& status);

  // The next points, in record order, of the entry read last: at most
  // kPointsPerBlock, valid until the next call on this reader. An empty
  // block once every point has been given (or when the last entry read has
  // none to give). A failure (kSystem: a refused read; kCorrupt: the file
  // was shortened while it was read) ends the segment: the points given
  // before it are not the whole segment.
  ReadStatus readPoints(std::span<const GeoPoint>& block);

  // The next segment in index order, entry and every point, as nextEntry
  // and readPoints. A segment that cannot be read gives true with its
  // status and an empty point list, and the stream goes on.
  bool next(Segment& segment, ReadStatus& status);

  // Segment k (from 1) directly, entry and every point, as readEntry and
  // readPoints (an empty point list when it cannot be read).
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
  std::uint64_t nextPoint_ = 0;   // the next point record readPoints reads
  std::uint64_t pointsLeft_ = 0;  // records of the last entry read that readPoints has yet to give
  std::vector<GeoPoint> block_;   // the points readPoints gave last
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_READER_H_
