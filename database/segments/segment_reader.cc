/*
 * Decodes the header, the index entries and the points of a segment data base, and holds the
 * status type that tells what went wrong. Opening reads the header once and fixes the number of
 * segments from it. After that an entry is read first, which sets the range of point records still
 * to give, and the points calls work through that range block by block. The stream and the direct
 * reads share this one range, so reading another entry drops the points left of the former one.
 * Failures are kept as plain values and put into words only when asked.
 */
#include "database/segments/segment_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "database/format/count_text.h"
#include "database/format/file_name.h"
#include "database/format/header_class.h"
#include "database/format/mbf.h"
#include "database/format/records.h"

namespace talvik {
namespace {

// Each file is read in blocks of about a quarter of a megabyte.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Copies the field's bytes out before decoding them, so the record may start at any address.
float singleAt(const std::uint8_t* record, RecordField field) {
  MbfSingle bytes;
  std::memcpy(bytes.data(), record + field.offset, bytes.size());
  return fromMbfSingle(bytes);
}

// Index entry k, as stored at `record`.
SegmentEntry entryAt(const std::uint8_t* record, std::uint64_t k) {
  SegmentEntry entry;
  entry.segment = k;
  entry.firstPointRecord = singleAt(record, IndexEntryRecord::firstPointRecord);
  entry.lastPointRecord = singleAt(record, IndexEntryRecord::lastPointRecord);
  entry.segmentCode = singleAt(record, IndexEntryRecord::segmentCode);
  entry.auxValue1 = singleAt(record, IndexEntryRecord::auxValue1);
  entry.auxValue2 = singleAt(record, IndexEntryRecord::auxValue2);
  return entry;
}

GeoPoint cornerAt(const std::uint8_t* record) {
  return {mbfDoubleAt(record, CornerRecord::latitude), mbfDoubleAt(record, CornerRecord::longitude)};
}

}  // namespace

// What a failed status carries; an ok status has none, so success costs no allocation here.
// `number` has a meaning for each fault, and detail() must read it the way the maker of that fault
// stored it.
struct ReadStatus::Problem {
  Fault fault = Fault::kNone;
  EntryFault entryFault = EntryFault::kNone;
  int error = 0;
  std::string file;
  std::uint64_t record = 0;
  std::uint64_t number = 0;  // the file's bytes, the coordinate records or the segment
  SegmentEntry entry;        // for kEntry
  std::string otherFile;     // for kEntry: the coordinate file
};

// Takes over the problem, which must not be null. Every fault but kSystem counts as kCorrupt,
// kNoMemory included.
ReadStatus::ReadStatus(Problem* problem)
    : kind(problem->fault == Fault::kSystem ? Kind::kSystem : Kind::kCorrupt), problem_(problem) {}

// Defined here, where Problem is a complete type: a delete that saw only its declaration could not
// run the destructors of its strings.
void ReadStatus::Drop::operator()(Problem* problem) const { delete problem; }

// A deep copy with strings of its own, which the caller then owns.
ReadStatus::Problem* ReadStatus::copyOf(const Problem& problem) { return new Problem(problem); }

ReadStatus ReadStatus::system(int error, std::string file, std::uint64_t record) {
  auto problem = std::make_unique<Problem>();
  problem->fault = Fault::kSystem;
  problem->error = error;
  problem->file = std::move(file);
  problem->record = record;
  return ReadStatus(problem.release());
}

ReadStatus ReadStatus::shortFile(Fault fault, std::string file, std::uint64_t bytes) {
  auto problem = std::make_unique<Problem>();
  problem->fault = fault;
  problem->file = std::move(file);
  problem->number = bytes;
  return ReadStatus(problem.release());
}

ReadStatus ReadStatus::shortened(std::string file, std::uint64_t record) {
  auto problem = std::make_unique<Problem>();
  problem->fault = Fault::kShortened;
  problem->file = std::move(file);
  problem->record = record;
  return ReadStatus(problem.release());
}

ReadStatus ReadStatus::entry(EntryFault fault, const SegmentEntry& entry, std::string indexFile,
                             std::string coordinateFile, std::uint64_t coordinateRecords) {
  auto problem = std::make_unique<Problem>();
  problem->fault = Fault::kEntry;
  problem->entryFault = fault;
  problem->file = std::move(indexFile);
  // The record is derived from the segment, so entry.segment must be set before: segment 2 is
  // reported as index record 3.
  problem->record = entry.segment + 1;
  problem->number = coordinateRecords;
  problem->entry = entry;
  problem->otherFile = std::move(coordinateFile);
  return ReadStatus(problem.release());
}

ReadStatus ReadStatus::noMemory(std::string file, std::uint64_t record, std::uint64_t segment) {
  auto problem = std::make_unique<Problem>();
  problem->fault = Fault::kNoMemory;
  problem->file = std::move(file);
  problem->record = record;
  problem->number = segment;
  return ReadStatus(problem.release());
}

ReadStatus::Fault ReadStatus::fault() const { return problem_ ? problem_->fault : Fault::kNone; }
int ReadStatus::error() const { return problem_ ? problem_->error : 0; }
std::uint64_t ReadStatus::record() const { return problem_ ? problem_->record : 0; }

// Gives a reference, so the ok case needs a string that outlives the call. For a failed status the
// reference lasts no longer than the problem it points into.
const std::string& ReadStatus::file() const {
  static const std::string kNoFile;
  return problem_ ? problem_->file : kNoFile;
}

std::string ReadStatus::detail() const {
  if (!problem_) return {};
  const Problem& p = *problem_;
  switch (p.fault) {
    case Fault::kSystem:
      return std::strerror(p.error);
    case Fault::kIndexShort:
      return "the file is " + countText(p.number, "byte") +
             " long, shorter than its header record";
    case Fault::kCoordinatesShort:
      return "the file is " + countText(p.number, "byte") +
             " long, shorter than its five header records";
    case Fault::kShortened:
      return "the file ends before this record: it was shortened while it was read";
    case Fault::kEntry:
      // The wording is made from the entry as it was decoded and the count of coordinate records
      // at that time; the files are not read again.
      return entryFaultText(p.entryFault, p.entry, p.otherFile, p.number);
    case Fault::kNoMemory:
      return "no memory for the points of segment " + std::to_string(p.number);
    case Fault::kNone:
      break;
  }
  return {};
}

std::string ReadStatus::message() const {
  std::string text = file();
  // Record 0 stands for the file as a whole and is left out of the text.
  if (record() != 0) text += " record " + std::to_string(record());
  text += ": ";
  text += detail();
  return text;
}

// Neither pointer may be null, as both are dereferenced here. The references and blocks are built
// on the owned files, so the owning members must stay declared before them; moving the pointers
// leaves the file objects where they are.
SegmentReader::SegmentReader(std::unique_ptr<ReadableFile> index,
                             std::unique_ptr<ReadableFile> coordinates)
    : ownIndexFile_(std::move(index)),
      ownCoordinateFile_(std::move(coordinates)),
      indexFile_(*ownIndexFile_),
      coordinateFile_(*ownCoordinateFile_),
      indexBlocks_(indexFile_, kIndexRecordLength, kBlockBytes),
      coordinateBlocks_(coordinateFile_, kCoordinateRecordLength, kBlockBytes) {}

// Borrows the files and leaves the owning pointers null, so whoever made this reader must keep the
// files alive.
SegmentReader::SegmentReader(ReadableFile& index, ReadableFile& coordinates,
                             std::size_t blockBytes)
    : indexFile_(index),
      coordinateFile_(coordinates),
      indexBlocks_(indexFile_, kIndexRecordLength, blockBytes),
      coordinateBlocks_(coordinateFile_, kCoordinateRecordLength, blockBytes) {}

bool SegmentReader::hasSiblings() const {
  return indexFile_.readsConcurrently() && coordinateFile_.readsConcurrently();
}

std::unique_ptr<SegmentReader> SegmentReader::sibling(std::size_t blockBytes) const {
  // Both files must allow concurrent reads; one that does not is enough to refuse.
  if (!hasSiblings()) return nullptr;
  std::unique_ptr<SegmentReader> twin(new SegmentReader(indexFile_, coordinateFile_, blockBytes));
  // The header and the count are copied, not read again, so both readers agree on the segments.
  // The place in the stream is not copied.
  twin->header_ = header_;
  twin->files_ = files_;
  twin->segmentCount_ = segmentCount_;
  return twin;
}

SegmentReader::~SegmentReader() = default;

ReadStatus SegmentReader::open(std::unique_ptr<ReadableFile> index, std::string indexName,
                               std::unique_ptr<ReadableFile> coordinates,
                               std::string coordinateName,
                               std::unique_ptr<SegmentReader>& reader) {
  // Emptied first, so that a failed open leaves the caller with null and not with an earlier
  // reader.
  reader.reset();
  std::unique_ptr<SegmentReader> opened(new SegmentReader(std::move(index), std::move(coordinates)));
  opened->files_.indexName = std::move(indexName);
  opened->files_.coordinateName = std::move(coordinateName);
  // The sizes must be known before readHeader, which uses them for its short-file statuses and for
  // classifying the header.
  opened->files_.indexBytes = opened->indexFile_.size();
  opened->files_.coordinateBytes = opened->coordinateFile_.size();
  ReadStatus status = opened->readHeader();
  if (status.ok()) reader = std::move(opened);
  return status;
}

DatabaseFileNames databaseFileNames(std::string_view name) {
  return talvikNames(withoutDatabaseExtension(name));
}

DatabaseFileNames foundDatabaseFileNames(ReadableFiles& files, std::string_view name) {
  return databaseNamesFor(files, name);
}

ReadStatus SegmentReader::openByName(ReadableFiles& files, std::string_view name,
                                     std::unique_ptr<SegmentReader>& reader) {
  reader.reset();
  DatabaseNames names = databaseNamesFor(files, name);
  OpenedReadable index = files.openForReading(names.index);
  // The index is tried first, so when both files are missing it is the index that is reported.
  if (index.error != 0) return ReadStatus::system(index.error, std::move(names.index));
  OpenedReadable coordinates = files.openForReading(names.coordinates);
  if (coordinates.error != 0) {
    return ReadStatus::system(coordinates.error, std::move(names.coordinates));
  }
  return open(std::move(index.file), std::move(names.index), std::move(coordinates.file),
              std::move(names.coordinates), reader);
}

ReadStatus SegmentReader::refused(const std::string& file, std::uint64_t record,
                                  const RecordRead& read) const {
  // A read that gave no bytes and no error number means that the file ended before a record it was
  // expected to hold.
  if (read.error != 0) return ReadStatus::system(read.error, file, record);
  return ReadStatus::shortened(file, record);
}

ReadStatus SegmentReader::readHeader() {
  // Both lengths are checked before any record is read, so a file that is too short is reported
  // with its size and not as a failed read.
  if (indexBlocks_.records() < 1) {
    return ReadStatus::shortFile(ReadStatus::Fault::kIndexShort, files_.indexName,
                                 files_.indexBytes);
  }
  if (coordinateBlocks_.records() < kHeaderRecords) {
    return ReadStatus::shortFile(ReadStatus::Fault::kCoordinatesShort, files_.coordinateName,
                                 files_.coordinateBytes);
  }
  const RecordRead index = indexBlocks_.read(1);
  if (index.bytes == nullptr) return refused(files_.indexName, 1, index);
  header_.segmentCount = singleAt(index.bytes, IndexHeaderRecord::segmentCount);
  header_.pointHeaderCount = singleAt(index.bytes, IndexHeaderRecord::pointHeaderCount);
  header_.lastPointRecord = singleAt(index.bytes, IndexHeaderRecord::lastPointRecord);
  std::memcpy(header_.reserved.data(), index.bytes + IndexHeaderRecord::reserved.offset,
              header_.reserved.size());

  const RecordRead title = coordinateBlocks_.read(1);
  if (title.bytes == nullptr) return refused(files_.coordinateName, 1, title);
  // Takes the full width of the field by count, so padding and zero bytes in the title are kept.
  header_.title.assign(reinterpret_cast<const char*>(title.bytes) + TitleRecord::title.offset,
                       TitleRecord::title.width);
  for (std::uint64_t corner = 0; corner < header_.corners.size(); ++corner) {
    // Record 1 is the title, so corner 0 is in record 2.
    const RecordRead read = coordinateBlocks_.read(corner + 2);
    if (read.bytes == nullptr) return refused(files_.coordinateName, corner + 2, read);
    header_.corners[corner] = cornerAt(read.bytes);
  }

  // Comes last because it judges the decoded header together with the file sizes. On an earlier
  // return the count is not set from this header.
  segmentCount_ = classifyHeader(header_, files_).readableSegments();
  return {};
}

const DatabaseHeader& SegmentReader::header() const { return header_; }
const DatabaseFiles& SegmentReader::files() const { return files_; }
std::uint64_t SegmentReader::segmentCount() const { return segmentCount_; }

// Moves only the place in the stream; points left of the entry read last can still be fetched.
void SegmentReader::rewind() { nextSegment_ = 1; }

bool SegmentReader::nextEntry(SegmentEntry& entry, ReadStatus& status) {
  if (nextSegment_ > segmentCount_) {
    // Past the end there is no current entry, so readPoints must not go on with the last one. The
    // caller's entry is left as it was.
    pointsLeft_ = 0;
    status = {};
    return false;
  }
  // The place moves on before the outcome is known, so a bad entry is given once and cannot hold
  // up the stream.
  status = readEntry(nextSegment_++, entry);
  return true;
}

ReadStatus SegmentReader::readEntry(std::uint64_t k, SegmentEntry& entry) {
  // Cleared before anything can fail, so that a failed read never leaves the former entry's points
  // to be taken for this one's.
  pointsLeft_ = 0;
  entry = {};
  // Set ahead of the read, so that a refused read still tells which segment was meant.
  entry.segment = k;
  const std::uint64_t record = k + 1;
  const RecordRead index = indexBlocks_.read(record);
  if (index.bytes == nullptr) return refused(files_.indexName, record, index);
  entry = entryAt(index.bytes, k);
  const std::uint64_t records = coordinateBlocks_.records();
  // The entry is already decoded at this point, so the caller gets its stored values along with
  // the fault.
  if (const EntryFault fault = entryRecords(entry, records).fault(); fault != EntryFault::kNone) {
    return ReadStatus::entry(fault, entry, files_.indexName, files_.coordinateName, records);
  }
  pointsOf(entry);
  return {};
}

// Decodes as many entries as one index block gives and notes a fault for each without wording it.
// The range of points is left alone: a caller must pass the entry it wants to pointsOf before
// reading points. `faults` must be as long as `entries`, and `first` must not lie beyond the last
// segment, or the count of segments left would wrap.
ReadStatus SegmentReader::readEntries(std::uint64_t first, std::span<SegmentEntry> entries,
                                      std::span<EntryFault> faults, std::size_t& decoded) {
  decoded = 0;
  const std::uint64_t record = first + 1;
  const RecordRead index = indexBlocks_.read(record);
  if (index.bytes == nullptr) return refused(files_.indexName, record, index);
  // The smallest of the room given, the records held in the block and the segments left. With
  // 30,000 segments and first = 29,999 the last of these is 30,000 + 1 - 29,999 = 2, so `decoded`
  // can be less than was asked for.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(
      {entries.size(), indexBlocks_.heldFrom(record), segmentCount_ + 1 - first}));
  const std::uint64_t records = coordinateBlocks_.records();
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = entryAt(index.bytes + i * kIndexRecordLength, first + i);
    faults[i] = entryRecords(entries[i], records).fault();
  }
  decoded = n;
  return {};
}

// Requires record numbers that passed the entry check, since the casts would drop a fraction and
// cannot take a negative value.
void SegmentReader::pointsOf(const SegmentEntry& entry) {
  const auto first = static_cast<std::uint64_t>(entry.firstPointRecord);
  const auto last = static_cast<std::uint64_t>(entry.lastPointRecord);
  nextPoint_ = first;
  // Adding 1 before subtracting keeps an empty range from passing below zero: records 8 to 7 give
  // 7 + 1 - 8 = 0, and 8 to 9 give 2.
  pointsLeft_ = last + 1 - first;
}

ReadStatus SegmentReader::readPointRecords(PointRecords& records) {
  records = {};
  if (pointsLeft_ == 0) return {};
  const std::uint64_t r = nextPoint_;
  const RecordRead point = coordinateBlocks_.read(r);
  if (point.bytes == nullptr) {
    // Ends the segment, so a further call gives an empty block and does not try the same record
    // again.
    pointsLeft_ = 0;
    return refused(files_.coordinateName, r, point);
  }
  // Every record of the segment that the block holds, up to a block of
  // points, without a call each.
  const auto n = static_cast<std::size_t>(
      std::min({pointsLeft_, coordinateBlocks_.heldFrom(r), std::uint64_t{kPointsPerBlock}}));
  // Place and rest move together, so the next call goes on where this one stopped. A segment of
  // 10,000 points comes as 4096, 4096 and 1808 when the file blocks do not cut it shorter.
  nextPoint_ += n;
  pointsLeft_ -= n;
  // Hands on the pointer that the read gave, without copying the records.
  records = {point.bytes, n};
  return {};
}

ReadStatus SegmentReader::readPoints(std::span<const GeoPoint>& block) {
  block = {};
  PointRecords records;
  ReadStatus status = readPointRecords(records);
  if (!status.ok() || records.empty()) return status;
  // Sized before the pointer below is taken, as growing may move the points.
  block_.resize(records.count);
  GeoPoint* const to = block_.data();
  decodeLongitudeLatitude(records, [to](std::size_t i, double longitude, double latitude) {
    // The decoder passes longitude first, while a GeoPoint starts with latitude, so the two are
    // swapped back here.
    to[i] = {latitude, longitude};
  });
  // A view of the reader's own vector, which the next block overwrites.
  block = block_;
  return {};
}

}  // namespace talvik
