/*
 * Finds and opens the index and coordinate files of a data base, decodes their header records and
 * hands out segments with their points. A reader reaches the caller only once readHeader has
 * succeeded. From then on readEntry decodes and checks one index record and leaves a pending range
 * of coordinate records, which readPoints works off block by block; readSegment joins the two.
 * nextEntry and next advance one shared position, while readSegment takes the segment number from
 * its caller. Failures come back as a ReadStatus: kSystem for a refused open or read, kCorrupt for
 * contents that do not fit.
 */
#include "database/segment_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "database/file_name.h"
#include "database/header_class.h"
#include "database/mbf.h"
#include "database/records.h"
#include "database/shortest_number.h"

namespace talvik {
namespace {

// Each file is read in blocks of about a quarter of a megabyte.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Copies as many bytes as an MbfSingle holds and does not look at field.width, so the field passed
// must be a single. The memcpy also spares the record any alignment.
float singleAt(const std::uint8_t* record, RecordField field) {
  MbfSingle bytes;
  std::memcpy(bytes.data(), record + field.offset, bytes.size());
  return fromMbfSingle(bytes);
}

double doubleAt(const std::uint8_t* record, RecordField field) {
  MbfDouble bytes;
  std::memcpy(bytes.data(), record + field.offset, bytes.size());
  return fromMbfDouble(bytes);
}

// Serves the corners in readHeader and the points in readPoints alike, so a change to the
// CornerRecord offsets moves both.
GeoPoint pointAt(const std::uint8_t* record) {
  return {doubleAt(record, CornerRecord::latitude), doubleAt(record, CornerRecord::longitude)};
}

// The two files of the data base `name`, opened. A name given with its
// index extension (coast.ndx, GRID1.NDX) names exactly that file when it
// exists (or cannot be opened for another reason than its absence), as GIS
// programs read it. Otherwise the names by talvik's rules come first: when
// their index file exists (or cannot be opened for another reason than its
// absence), they are the data base, exactly as always. Otherwise the first
// index file named as typed (typedIndexFileNames) that exists is the data
// base. An index file named as typed goes with the first of its coordinate
// file candidates that exists (the GIS driver's rule). When no index file
// exists, the refusal names the one by talvik's rules.
struct FoundFiles {
  // Both names are set even when opening failed: openByName puts them into its refusal and
  // foundDatabaseFileNames returns them.
  std::string indexName;
  std::string coordinateName;
  OpenedReadable index;
  OpenedReadable coordinates;
};

// Whether the index file `typed` is there: then `found` is it and its
// coordinate file.
bool foundAsTyped(ReadableFiles& files, const std::string& typed, FoundFiles& found) {
  // Opening doubles as the test for existence, and the opened file is kept, so the file that was
  // found is also the one that is read.
  OpenedReadable typedIndex = files.openForReading(typed);
  // Up to here `found` is untouched, so the caller can go on with the names it already holds.
  if (typedIndex.error == ENOENT) return false;
  const auto candidates = coordinateFileCandidates(typed);
  found.indexName = typed;
  // A provisional name, which a refusal shows when none of the candidates exists.
  found.coordinateName = candidates[0];
  found.index = std::move(typedIndex);
  if (found.index.error != 0) return true;
  for (const std::string& candidate : candidates) {
    OpenedReadable coordinates = files.openForReading(candidate);
    // Only absence moves on to the next candidate. One that exists but is refused, say for lack of
    // permission, is taken with its error rather than passed over.
    if (coordinates.error != ENOENT) {
      found.coordinateName = candidate;
      found.coordinates = std::move(coordinates);
      return true;
    }
  }
  // openByName looks at this error, so the absence of every candidate has to be recorded here.
  found.coordinates.error = ENOENT;
  return true;
}

FoundFiles findDatabaseFiles(ReadableFiles& files, std::string_view name) {
  auto [indexName, coordinateName] = databaseFileNames(name);
  FoundFiles found{std::move(indexName), std::move(coordinateName), {}, {}};
  const bool withExtension = hasIndexExtension(name);
  // For coast.ndx the rules give COAST.NDX, so the name as typed is tried first. A name that
  // already equals the one by the rules is left to the open below.
  if (withExtension && name != found.indexName &&
      foundAsTyped(files, std::string(name), found)) {
    return found;
  }
  found.index = files.openForReading(found.indexName);
  if (found.index.error == 0) {
    found.coordinates = files.openForReading(found.coordinateName);
    return found;
  }
  if (found.index.error != ENOENT || withExtension) return found;
  for (const std::string& typed : typedIndexFileNames(name)) {
    // The name by the rules was tried above. A typed name that is absent leaves `found` alone, so
    // after the loop it still carries that first name and its ENOENT.
    if (typed != found.indexName && foundAsTyped(files, typed, found)) return found;
  }
  return found;
}

}  // namespace

std::string ReadStatus::message() const {
  std::string text = file;
  // Record 0 stands for the file as a whole and is left out. With record 3 of COAST.NDX the text
  // begins "COAST.NDX record 3: ".
  if (record != 0) text += " record " + std::to_string(record);
  text += ": ";
  if (kind == Kind::kSystem) {
    text += std::strerror(error);
  } else {
    text += detail;
  }
  return text;
}

// Both pointers must be non-null, as they are dereferenced here. Members are initialized in the
// order the class declares them, so the owning pointers must stay declared ahead of the references
// and the blocks built on them.
SegmentReader::SegmentReader(std::unique_ptr<ReadableFile> index,
                             std::unique_ptr<ReadableFile> coordinates)
    : ownIndexFile_(std::move(index)),
      ownCoordinateFile_(std::move(coordinates)),
      indexFile_(*ownIndexFile_),
      coordinateFile_(*ownCoordinateFile_),
      indexBlocks_(indexFile_, kIndexRecordLength, kBlockBytes),
      coordinateBlocks_(coordinateFile_, kCoordinateRecordLength, kBlockBytes) {}

// Owns neither file: both must outlive this reader.
SegmentReader::SegmentReader(ReadableFile& index, ReadableFile& coordinates,
                             std::size_t blockBytes)
    : indexFile_(index),
      coordinateFile_(coordinates),
      indexBlocks_(indexFile_, kIndexRecordLength, blockBytes),
      coordinateBlocks_(coordinateFile_, kCoordinateRecordLength, blockBytes) {}

// The twin shares the open files but has blocks and a position of its own, so it can read on
// another thread; it must not outlive the reader that owns the files. Header, names and count are
// copied instead of read again. A null result tells checkInChunks to check on one thread.
std::unique_ptr<SegmentReader> SegmentReader::sibling(std::size_t blockBytes) const {
  if (!indexFile_.readsConcurrently() || !coordinateFile_.readsConcurrently()) return nullptr;
  std::unique_ptr<SegmentReader> twin(new SegmentReader(indexFile_, coordinateFile_, blockBytes));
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
  // Cleared first, so that after a failure the caller holds no reader, not even an earlier one.
  reader.reset();
  std::unique_ptr<SegmentReader> opened(new SegmentReader(std::move(index), std::move(coordinates)));
  // Names and sizes must be in place before readHeader, which uses them in its messages and hands
  // them to classifyHeader.
  opened->files_.indexName = std::move(indexName);
  opened->files_.coordinateName = std::move(coordinateName);
  opened->files_.indexBytes = opened->indexFile_.size();
  opened->files_.coordinateBytes = opened->coordinateFile_.size();
  ReadStatus status = opened->readHeader();
  if (status.ok()) reader = std::move(opened);
  return status;
}

DatabaseFileNames databaseFileNames(std::string_view name) {
  // The extension comes off first, so coast.ndx and coast lead to the same pair of names.
  const std::string_view base = withoutDatabaseExtension(name);
  return {databaseFileName(base, ".NDX"), databaseFileName(base, ".LSF")};
}

DatabaseFileNames foundDatabaseFileNames(ReadableFiles& files, std::string_view name) {
  // The search opens files to find them; they are released again when `found` goes out of scope.
  FoundFiles found = findDatabaseFiles(files, name);
  return {std::move(found.indexName), std::move(found.coordinateName)};
}

ReadStatus SegmentReader::openByName(ReadableFiles& files, std::string_view name,
                                     std::unique_ptr<SegmentReader>& reader) {
  reader.reset();
  FoundFiles found = findDatabaseFiles(files, name);
  // The index is tested first because the search may stop at a refused index without having tried
  // any coordinate file.
  if (found.index.error != 0) {
    return {ReadStatus::Kind::kSystem, found.index.error, std::move(found.indexName), 0, {}};
  }
  if (found.coordinates.error != 0) {
    return {ReadStatus::Kind::kSystem, found.coordinates.error, std::move(found.coordinateName),
            0, {}};
  }
  return open(std::move(found.index.file), std::move(found.indexName),
              std::move(found.coordinates.file), std::move(found.coordinateName), reader);
}

ReadStatus SegmentReader::corrupt(const std::string& file, std::uint64_t record,
                                  std::string detail) const {
  return {ReadStatus::Kind::kCorrupt, 0, file, record, std::move(detail)};
}

ReadStatus SegmentReader::refused(const std::string& file, std::uint64_t record,
                                  const RecordRead& read) const {
  // Called when a read gave no bytes. An error number means the system refused it; without one the
  // record lay past the end, although the length taken earlier had room for it. The difference
  // matters to the checker, which stops on kSystem but goes on after kCorrupt.
  if (read.error != 0) return {ReadStatus::Kind::kSystem, read.error, file, record, {}};
  return corrupt(file, record, "the file ends before this record: it was shortened while it was read");
}

ReadStatus SegmentReader::readHeader() {
  if (indexBlocks_.records() < 1) {
    return corrupt(files_.indexName, 0,
                   "the file is " + std::to_string(files_.indexBytes) +
                       " bytes long, shorter than its header record");
  }
  if (coordinateBlocks_.records() < kHeaderRecords) {
    return corrupt(files_.coordinateName, 0,
                   "the file is " + std::to_string(files_.coordinateBytes) +
                       " bytes long, shorter than its five header records");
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
  // Taken by width and not up to a terminator, so blanks and zero bytes in the title are kept.
  header_.title.assign(reinterpret_cast<const char*>(title.bytes) + TitleRecord::title.offset,
                       TitleRecord::title.width);
  for (std::uint64_t corner = 0; corner < header_.corners.size(); ++corner) {
    // Corners 0 to 3 lie in records 2 to 5, behind the title in record 1.
    const RecordRead read = coordinateBlocks_.read(corner + 2);
    if (read.bytes == nullptr) return refused(files_.coordinateName, corner + 2, read);
    header_.corners[corner] = pointAt(read.bytes);
  }

  // Needs the complete header and the file sizes. This count, not the header's own number, bounds
  // next and nextEntry.
  segmentCount_ = classifyHeader(header_, files_).readableSegments();
  return {};
}

const DatabaseHeader& SegmentReader::header() const { return header_; }
const DatabaseFiles& SegmentReader::files() const { return files_; }
std::uint64_t SegmentReader::segmentCount() const { return segmentCount_; }

// Moves only the position; points still pending from the last entry stay so until another entry is
// read.
void SegmentReader::rewind() { nextSegment_ = 1; }

// True means an entry was tried, so `status` must still be looked at. The position has moved on
// even after a failure, which lets a caller step past a corrupt entry. False comes only at the
// end, with an ok status.
bool SegmentReader::nextEntry(SegmentEntry& entry, ReadStatus& status) {
  if (nextSegment_ > segmentCount_) {
    pointsLeft_ = 0;
    status = {};
    return false;
  }
  status = readEntry(nextSegment_++, entry);
  return true;
}

ReadStatus SegmentReader::readEntry(std::uint64_t k, SegmentEntry& entry) {
  // Cleared before anything can fail, so readPoints yields nothing after a bad entry.
  pointsLeft_ = 0;
  entry = {};
  entry.segment = k;
  // Index record 1 is the header, so segment 1 lies in record 2.
  const std::uint64_t record = k + 1;
  const RecordRead index = indexBlocks_.read(record);
  if (index.bytes == nullptr) return refused(files_.indexName, record, index);
  // All fields are decoded before the checks: a corrupt entry still carries its values, and the
  // checker's checkEntry reports on them.
  entry.firstPointRecord = singleAt(index.bytes, IndexEntryRecord::firstPointRecord);
  entry.lastPointRecord = singleAt(index.bytes, IndexEntryRecord::lastPointRecord);
  entry.segmentCode = singleAt(index.bytes, IndexEntryRecord::segmentCode);
  entry.auxValue1 = singleAt(index.bytes, IndexEntryRecord::auxValue1);
  entry.auxValue2 = singleAt(index.bytes, IndexEntryRecord::auxValue2);

  const std::uint64_t records = coordinateBlocks_.records();
  const std::pair<const char*, float> ends[] = {{"first", entry.firstPointRecord},
                                                {"last", entry.lastPointRecord}};
  for (const auto& [which, value] : ends) {
    // The text only when there is something wrong: this runs for every segment.
    const auto name = [&, which = which, value = value] {
      return std::string(which) + " point record " + shortestText(value);
    };
    if (const char* problem = recordNumberProblem(value)) {
      return corrupt(files_.indexName, record, name() + problem);
    }
    if (static_cast<double>(value) > static_cast<double>(records)) {
      return corrupt(files_.indexName, record,
                     name() + " lies beyond the end of " + files_.coordinateName + " (" +
                         std::to_string(records) + " records)");
    }
  }
  // The checks above make these conversions defined: both values are whole, at least 1 and within
  // the coordinate file.
  const auto first = static_cast<std::uint64_t>(entry.firstPointRecord);
  const auto last = static_cast<std::uint64_t>(entry.lastPointRecord);
  // Written as a sum because the numbers are unsigned. Records 6 to 5 are an empty segment and
  // pass with 0 points; 6 to 4 are reversed; 6 to 9 give 9 + 1 - 6 = 4 points.
  if (last + 1 < first) {
    return corrupt(files_.indexName, record,
                   "point records " + std::to_string(first) + " to " + std::to_string(last) +
                       " are reversed");
  }
  nextPoint_ = first;
  pointsLeft_ = last + 1 - first;
  return {};
}

// An ok status with an empty block marks the end of the segment. The block is a view of block_,
// which the next call overwrites, so points to be kept must be copied before then.
ReadStatus SegmentReader::readPoints(std::span<const GeoPoint>& block) {
  block = {};
  if (pointsLeft_ == 0) return {};
  const std::uint64_t r = nextPoint_;
  const RecordRead point = coordinateBlocks_.read(r);
  if (point.bytes == nullptr) {
    // Gives up the rest of the segment: a further call returns an empty block with an ok status,
    // so the failure shows only in this one.
    pointsLeft_ = 0;
    return refused(files_.coordinateName, r, point);
  }
  // Every record of the segment that the block holds, up to a block of
  // points, without a call each.
  const auto n = static_cast<std::size_t>(
      std::min({pointsLeft_, coordinateBlocks_.heldFrom(r), std::uint64_t{kPointsPerBlock}}));
  block_.resize(n);
  // Held records lie back to back: at 16 bytes each, point 2 starts 32 bytes behind point.bytes.
  for (std::size_t i = 0; i < n; ++i) block_[i] = pointAt(point.bytes + i * kCoordinateRecordLength);
  nextPoint_ += n;
  pointsLeft_ -= n;
  block = block_;
  return {};
}

bool SegmentReader::next(Segment& segment, ReadStatus& status) {
  if (nextSegment_ > segmentCount_) {
    status = {};
    return false;
  }
  // Like nextEntry, advances even when the read fails and still returns true.
  status = readSegment(nextSegment_++, segment);
  return true;
}

ReadStatus SegmentReader::readSegment(std::uint64_t k, Segment& segment) {
  segment.points.clear();
  ReadStatus status = readEntry(k, segment.entry);
  std::span<const GeoPoint> block;
  // Ends on the first failure or on the empty block that closes the segment; `status` is then that
  // of the last call.
  while (status.ok() && (status = readPoints(block)).ok() && !block.empty()) {
    segment.points.insert(segment.points.end(), block.begin(), block.end());
  }
  // Points read before a failure are dropped, so a segment has either all its points or none,
  // while its entry stays filled.
  if (!status.ok()) segment.points.clear();
  return status;
}

// The text starts with a blank, as callers append it to the name of the value; null means the
// number is usable.
const char* recordNumberProblem(float value) {
  switch (recordNumberFault(value)) {
    case NumberFault::kNotWhole:
      return " is not a whole number";
    case NumberFault::kNegative:
      return " is below 1";
    case NumberFault::kBeyondExact:
      return kBeyondExactReason;
    case NumberFault::kNone:
      break;
  }
  // Zero is whole and not negative, yet records count from 1, so it is turned down here.
  return value < 1 ? " is below 1" : nullptr;
}

std::uint64_t pointCount(const SegmentEntry& entry) {
  // Meant for an entry that readEntry accepted. Adding 1 before subtracting keeps the empty range
  // 6 to 5 at 0 instead of wrapping; a reversed range would wrap.
  return static_cast<std::uint64_t>(entry.lastPointRecord) + 1 -
         static_cast<std::uint64_t>(entry.firstPointRecord);
}

}  // namespace talvik
