// The data base reader: reads a segment data base (NAME.NDX and NAME.LSF)
// back, in the layouts of records.h, whoever wrote it. It gives the header,
// streams the segments in index order and reads any one segment directly.
//
// The reader trusts nothing in the files. Header counts and record numbers
// are decoded as they are stored; an entry whose point record numbers do not
// name records of the coordinate file (entry_records.h: not whole, below 1,
// beyond 2^24, reversed or beyond the file) is unreadable with a kCorrupt
// status naming the file and record, and the stream goes on with the next
// segment. Records behind the header's
// counts (left by an older, longer data base) are ignored here and reported
// by the checker.
//
// Memory does not grow with the data base nor with what an entry claims: the
// reader holds one block of each file, and a segment's points are given a
// block at a time as they are read (readEntry, then readPoints until it gives
// an empty block). The files are read in large blocks, never one system call
// per record.
#ifndef TALVIK_DATABASE_SEGMENT_READER_H_
#define TALVIK_DATABASE_SEGMENT_READER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/database_header.h"
#include "database/format/entry_records.h"
#include "database/format/geo_point.h"
#include "database/files/database_names.h"
#include "database/files/readable_file.h"
#include "database/files/record_blocks.h"
#include "database/segments/point_records.h"

namespace talvik {

// What a reader reports that went wrong. A read that goes through costs
// nothing to report: an ok status is a null pointer. What went wrong is kept
// as a fault and where it is, and worded only when it is shown (detail,
// message).
class ReadStatus {
 public:
  enum class Kind { kOk, kSystem, kCorrupt };
  // What is wrong.
  enum class Fault : std::uint8_t {
    kNone,
    kSystem,            // the system refused (error())
    kIndexShort,        // the index file is shorter than its header record
    kCoordinatesShort,  // the coordinate file is shorter than its five header records
    kShortened,         // the file ends before the record: it shrank while it was read
    kEntry,             // the entry's point record numbers (entry_records.h)
    kNoMemory,          // no memory for the points of a segment
  };

  ReadStatus() = default;
  ReadStatus(const ReadStatus& other)
      : kind(other.kind), problem_(other.problem_ ? copyOf(*other.problem_) : nullptr) {}
  ReadStatus& operator=(const ReadStatus& other) {
    if (this != &other) {
      kind = other.kind;
      problem_.reset(other.problem_ ? copyOf(*other.problem_) : nullptr);
    }
    return *this;
  }
  ReadStatus(ReadStatus&&) noexcept = default;
  ReadStatus& operator=(ReadStatus&&) noexcept = default;
  ~ReadStatus() = default;

  // A refused system call on `file` (record 0: the whole file).
  static ReadStatus system(int error, std::string file, std::uint64_t record = 0);
  // kIndexShort or kCoordinatesShort: `file` is `bytes` long.
  static ReadStatus shortFile(Fault fault, std::string file, std::uint64_t bytes);
  // `file` ends before `record`.
  static ReadStatus shortened(std::string file, std::uint64_t record);
  // Index record entry.segment + 1 of `indexFile` breaks `fault`.
  static ReadStatus entry(EntryFault fault, const SegmentEntry& entry, std::string indexFile,
                          std::string coordinateFile, std::uint64_t coordinateRecords);
  // No memory for the points of `segment`, from `record` of `file` on.
  static ReadStatus noMemory(std::string file, std::uint64_t record, std::uint64_t segment);

  // kOk exactly when nothing went wrong; set by the functions above, with
  // the problem, and read as it is.
  Kind kind = Kind::kOk;

  bool ok() const { return kind == Kind::kOk; }
  Fault fault() const;
  int error() const;                // errno, for kSystem; else 0
  const std::string& file() const;  // the file's name as opened, e.g. "GRID1.NDX"; "" when ok
  // The record number (from 1) the problem is in; 0 for the whole file.
  std::uint64_t record() const;
  // For kCorrupt: what is wrong, in lower case, e.g. "first point record
  // 4.5 is not a whole number"; for kSystem the system's reason.
  std::string detail() const;
  // "GRID1.NDX: No such file or directory" (the system's own reason), or
  // "GRID1.NDX record 14: first point record 4.5 is not a whole number".
  std::string message() const;

 private:
  struct Problem;
  // Called only for a status that holds a problem.
  struct Drop {
    void operator()(Problem* problem) const;
  };
  static Problem* copyOf(const Problem& problem);
  explicit ReadStatus(Problem* problem);
  std::unique_ptr<Problem, Drop> problem_;  // null when ok
};

// The index and coordinate file names of a data base name
// (database_names.h decides them): talvik's names of `name` without its
// extension, and the names openByName reads for `name` among `files`
// (databaseNamesFor).
using DatabaseFileNames = DatabaseNames;
DatabaseFileNames databaseFileNames(std::string_view name);
DatabaseFileNames foundDatabaseFileNames(ReadableFiles& files, std::string_view name);

class SegmentReader {
 public:
  // Reads the header from the two files. Fails (kSystem or kCorrupt) when the
  // index file is shorter than its header record or the coordinate file
  // shorter than its five header records, or a read is refused.
  static ReadStatus open(std::unique_ptr<ReadableFile> index, std::string indexName,
                         std::unique_ptr<ReadableFile> coordinates, std::string coordinateName,
                         std::unique_ptr<SegmentReader>& reader);

  // Opens the two files that `name` names (databaseNamesFor,
  // database_names.h: "grid1", "GRID1" and "grid1.ndx" name GRID1.NDX;
  // "coast.ndx" reads coast.ndx beside COAST.NDX; "coast" names coast.ndx,
  // else coast.NDX; each index file with its own coordinate file, never
  // another data base's). Then as open() above. A refused open is kSystem with errno; when neither index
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
  // as stored, its record numbers checked against the coordinate file
  // (entryRecords). When they name records of it (status ok), readPoints
  // then gives its points.
  // Otherwise kCorrupt (the entry is still decoded as stored, so that a
  // checker can name what is wrong with it) or kSystem, and no points.
  // REQUIRES: 1 <= k <= segmentCount().
  ReadStatus readEntry(std::uint64_t k, SegmentEntry& entry);

  // Index entries first, first + 1, ... decoded together in one loop over
  // the index file's block, each as readEntry decodes it: as many as
  // `entries` has room for and the block holds at once (at least one), up
  // to segmentCount(); `decoded` says how many. faults[i] is the rule entry
  // i breaks (entry_records.h), kNone for an entry whose points can be
  // read (pointsOf); readEntry words the fault of one that breaks a rule.
  // A refused read is kSystem, with none decoded. The stream and the points
  // stay as they were.
  // REQUIRES: 1 <= first <= segmentCount(); faults.size() >= entries.size() >= 1.
  ReadStatus readEntries(std::uint64_t first, std::span<SegmentEntry> entries,
                         std::span<EntryFault> faults, std::size_t& decoded);
  // Makes readPoints give the points of `entry`, as after readEntry.
  // REQUIRES: readEntries (or readEntry) decoded the entry from this
  // reader's files, without a fault.
  void pointsOf(const SegmentEntry& entry);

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
  // As readPoints, the coordinate records themselves, undecoded (at most
  // kPointsPerBlock, valid until the next call on this reader), for a
  // caller that decodes them straight to where it wants the points
  // (point_records.h). The two may take turns on one segment.
  ReadStatus readPointRecords(PointRecords& records);

  // Whether the files can be read by several threads at once: sibling()
  // then gives a reader.
  bool hasSiblings() const;

  // A second reader over the same two files, for another thread: the same
  // header, its own blocks of blockBytes each (its own stream). Null when the
  // files cannot be read by several threads at once (hasSiblings).
  // REQUIRES: this reader outlives the sibling; blockBytes >= 20.
  std::unique_ptr<SegmentReader> sibling(std::size_t blockBytes) const;

  ~SegmentReader();
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;

 private:
  SegmentReader(std::unique_ptr<ReadableFile> index, std::unique_ptr<ReadableFile> coordinates);
  SegmentReader(ReadableFile& index, ReadableFile& coordinates, std::size_t blockBytes);
  ReadStatus readHeader();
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
