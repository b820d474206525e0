/*
 * Carries one segment data base from opening to commit, rollback or removal. create and begin open
 * and lock the files and set the starting counts; add writes points and entry behind counts_, and
 * commit makes them part of the data base. Writes go through writer_ and its buffer, while reads
 * go straight to files_, so records just written must be synced before they are read back.
 * restart_ holds the state to undo to, committed_ and its companions hold the header to put back,
 * and the two stale tails hold overwritten bytes. A failure of the files while writing goes
 * through failed, which undoes and marks the session broken.
 */
#include "database/segments/write_session.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "database/files/file_errors.h"
#include "database/format/file_name.h"
#include "database/format/mbf.h"
#include "database/format/records.h"
#include "database/segments/segment_reader.h"

namespace talvik {
namespace {

using Which = SegmentWriter::Which;

// The counts of an empty data base: no segment, with the last point record at the five header
// records, so that the first point becomes record 6.
constexpr SegmentCounts kNoSegment{};
constexpr std::size_t kMoveBytes = BufferedFileSystem::kBufferBytes;

// Counts are held as floats, as the file stores them; offsets are worked out in 64-bit integers so
// that multiplying by a record length does not round.
std::uint64_t whole(float count) { return static_cast<std::uint64_t>(count); }

bool sameCounts(const SegmentCounts& a, const SegmentCounts& b) {
  return a.segmentCount == b.segmentCount && a.lastPointRecord == b.lastPointRecord;
}

bool sameHeader(const DatabaseHeader& a, const DatabaseHeader& b) {
  if (a.segmentCount != b.segmentCount || a.lastPointRecord != b.lastPointRecord ||
      a.pointHeaderCount != b.pointHeaderCount || a.title != b.title) {
    return false;
  }
  for (std::size_t i = 0; i < a.corners.size(); ++i) {
    if (a.corners[i].latitude != b.corners[i].latitude ||
        a.corners[i].longitude != b.corners[i].longitude) {
      return false;
    }
  }
  return true;
}

// Cuts or blank-pads to the record's exact length: "T" becomes T and 15 blanks, and a title of 20
// characters loses its last four.
std::string titleRecord(std::string_view title) {
  std::string bytes(title.substr(0, kTitleLength));
  bytes.resize(kTitleLength, ' ');
  return bytes;
}

// Whether the index file holds a segment, or something that is no index
// file at all: what a creation must not write over. What a killed creation
// leaves (less than one record, or a header that counts no segment) holds
// nothing.
Status indexContents(ReadableFiles& files, const std::string& indexPath) {
  OpenedReadable opened = files.openForReading(indexPath);
  // No file, or a path that runs through something that is no directory: there is no data base
  // here to protect.
  if (opened.error == ENOENT || opened.error == ENOTDIR) return {};
  if (opened.error != 0) {
    return {failureFromErrno(FileOperation::kCreate, opened.error), indexPath, opened.error};
  }
  if (opened.file->size() < kIndexRecordLength) return {};
  std::array<std::uint8_t, kIndexRecordLength> record{};
  const ReadResult read = opened.file->readAt(0, record);
  if (read.error != 0) {
    return {failureFromErrno(FileOperation::kCreate, read.error), indexPath, read.error};
  }
  const auto single = [&](const RecordField& field) {
    MbfSingle bytes{};
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(field.offset), bytes.size(),
                bytes.begin());
    return fromMbfSingle(bytes);
  };
  // Both tests are needed: the point header count shows that this is an index file, and the zero
  // segment count that it holds nothing to lose.
  if (single(IndexHeaderRecord::pointHeaderCount) == kPointHeaderCount &&
      single(IndexHeaderRecord::segmentCount) == 0.0F) {
    return {};
  }
  return {failures::kFileAlreadyExists, indexPath};
}

Status lockTest(FileSystem& files, const std::string& path) {
  const int error = testWriterLock(files, path);
  // Other errors, such as a file that does not exist, pass here: this is a look ahead, and
  // openFiles takes the lock itself later.
  if (error == EWOULDBLOCK || error == EAGAIN) return {failures::kPermissionDenied, path, error};
  return {};
}

// Appends the bytes of `path` from `from` up to `to` to `into`.
Status readInto(ReadableFiles& files, const std::string& path, std::uint64_t from,
                std::uint64_t to, std::vector<std::uint8_t>& into) {
  OpenedReadable opened = files.openForReading(path);
  if (opened.error != 0) {
    return {failureFromErrno(FileOperation::kOpen, opened.error), path, opened.error};
  }
  const std::size_t at = into.size();
  into.resize(at + static_cast<std::size_t>(to - from));
  const ReadResult read = opened.file->readAt(from, std::span(into).subspan(at));
  if (read.error != 0) {
    return {failureFromErrno(FileOperation::kOpen, read.error), path, read.error};
  }
  if (read.read != to - from) return {failures::kDeviceIoError, path, EIO};
  return {};
}

}  // namespace

// The order of the members matters: writer_ writes through buffered_, which passes on to files_.
// The writer is told to keep the files open on a full medium because failed still has to cut them
// back and rewrite the header through it.
WriteSession::WriteSession(FileSystem& files)
    : files_(files), buffered_(files), writer_(buffered_, SegmentWriter::OnFullMedium::kKeepOpen) {}

// The status of close is lost here, so a caller who needs it calls close first; the second call
// then finds the session idle and does nothing.
WriteSession::~WriteSession() { close(); }

Status WriteSession::checkCreation(FileSystem& files, const std::string& indexPath) {
  if (!hasIndexExtension(indexPath)) return {failures::kBadFileName, indexPath};
  const std::string coordinates = ownCoordinateName(indexPath);
  if (const std::string owner = otherOwnerOf(files, indexPath, coordinates); !owner.empty()) {
    return {failures::kFileAlreadyExists, coordinates};
  }
  if (Status s = indexContents(files, indexPath); s.failed()) return s;
  if (Status s = lockTest(files, indexPath); s.failed()) return s;
  return lockTest(files, coordinates);
}

// Clears what an earlier session on this object left. create relies on it: restart_ and committed_
// stay at no segment, which is where a failed first commit goes back to. The shifts must be zero
// too, since begin measures the old files with indexEnd and coordinateEnd before it sets them.
void WriteSession::reset() {
  counts_ = committed_ = kNoSegment;
  box_.reset();
  restart_ = {};
  moving_ = false;
  commits_ = 0;
  segmentShift_ = pointShift_ = 0;
  indexTail_ = {Which::kIndex, 0, 0, {}};
  coordinateTail_ = {Which::kCoordinates, 0, 0, {}};
  brokenBy_ = {};
  committedCorners_ = CornerTable{};
}

Status WriteSession::fromWriter(FailureCode code) const {
  // These two codes concern a value or a record number, not a refused file operation, so they
  // carry neither path nor errno.
  if (code == failures::kOverflow || code == failures::kBadRecordNumber) return {code};
  return {code, writer_.lastRefusal().path, writer_.lastRefusal().error};
}

std::uint64_t WriteSession::indexEnd(const SegmentCounts& counts) const {
  // The 1 is the header record. With 12 segments and no shift the file ends at 13 * 20 = 260; a
  // replacement of those 12 that has one new segment ends at (1 + 1 + 12) * 20 = 280.
  return (whole(counts.segmentCount) + 1 + segmentShift_) * kIndexRecordLength;
}

std::uint64_t WriteSession::coordinateEnd(const SegmentCounts& counts) const {
  // No 1 is added here, because lastPointRecord already counts the header records: last record 83
  // ends at 83 * 16 = 1328.
  return (whole(counts.lastPointRecord) + pointShift_) * kCoordinateRecordLength;
}

Status WriteSession::create(const std::string& indexPath, std::string_view title) {
  if (state_ != State::kIdle) return {failures::kIllegalFunctionCall, indexPath};
  if (Status s = checkCreation(files_, indexPath); s.failed()) return s;
  reset();
  names_ = {indexPath, ownCoordinateName(indexPath)};
  if (FailureCode f = writer_.openFiles(names_.index, names_.coordinates); f.failed()) {
    return fromWriter(f);
  }
  // Under the lock: another creation may have finished meanwhile.
  if (Status s = indexContents(files_, names_.index); s.failed()) {
    writer_.closeRemovingCreated();
    return s;
  }
  title_ = titleRecord(title);
  // What a killed creation left is taken over from nothing.
  FailureCode f = writer_.cutFiles(0, 0);
  if (f.ok()) f = writeProvisionalHeader(writer_, title_, CornerTable{});
  if (f.failed()) {
    // Built before removeFiles, since fromWriter reads the writer's last refusal and the removal
    // could put another in its place.
    const Status status = fromWriter(f);
    writer_.removeFiles();
    return status;
  }
  kind_ = Kind::kCreation;
  committedTitle_ = title_;
  // The files were cut to nothing, so there is no stale tail: length equals keptEnd(), and add
  // never has old bytes to save.
  indexTail_.length = indexTail_.keptFrom = indexEnd(kNoSegment);
  coordinateTail_.length = coordinateTail_.keptFrom = coordinateEnd(kNoSegment);
  // Set last, so that a create that fails on the way leaves the session idle and ready for another
  // attempt.
  state_ = State::kWriting;
  return {};
}

Status WriteSession::append(const std::string& indexPath, const DatabaseHeader& expected) {
  return begin(Kind::kAppend, indexPath, expected, expected.title);
}

Status WriteSession::replace(const std::string& indexPath, const DatabaseHeader& expected,
                             std::string_view title) {
  return begin(Kind::kReplacement, indexPath, expected, title);
}

// Shared by append and replace, which differ in where new records go and what undoing returns to.
// The order counts: lock, then read the header and compare it, then note lengths and shifts, and
// only then derive the ends that depend on the shifts.
Status WriteSession::begin(Kind kind, const std::string& indexPath,
                           const DatabaseHeader& expected, std::string_view title) {
  if (state_ != State::kIdle) return {failures::kIllegalFunctionCall, indexPath};
  if (!hasIndexExtension(indexPath)) return {failures::kBadFileName, indexPath};
  reset();
  names_ = databaseNamesOf(files_, indexPath);
  if (FailureCode f = writer_.openFiles(names_.index, names_.coordinates,
                                        SegmentWriter::Creation::kNever);
      f.failed()) {
    return fromWriter(f);
  }
  // Under the lock: the header is still the one the caller read, and the
  // files hold every record it counts.
  std::unique_ptr<SegmentReader> reader;
  OpenedReadable index = files_.openForReading(names_.index);
  OpenedReadable coordinates = files_.openForReading(names_.coordinates);
  const bool read = index.error == 0 && coordinates.error == 0 &&
                    SegmentReader::open(std::move(index.file), names_.index,
                                        std::move(coordinates.file), names_.coordinates, reader)
                        .ok();
  const SegmentCounts found =
      read ? SegmentCounts{reader->header().segmentCount, reader->header().lastPointRecord}
           : kNoSegment;
  // Counts come from the file as floats, so they are tested before use: the sign before the cast
  // to unsigned, and the comparison with whole() turns away a fraction such as 12.5.
  const bool usable = read && sameHeader(reader->header(), expected) &&
                     found.segmentCount >= 0 && found.lastPointRecord >= kPointHeaderCount &&
                     found.lastPointRecord <= static_cast<float>(kMaxRecordNumber) &&
                     found.segmentCount == static_cast<float>(whole(found.segmentCount)) &&
                     found.lastPointRecord ==
                         static_cast<float>(whole(found.lastPointRecord));
  // `usable` is tested first because reader may be null when the files could not be read. Files
  // longer than their counts are accepted; the surplus is the stale tail.
  if (!usable || reader->files().indexBytes < indexEnd(found) ||
      reader->files().coordinateBytes < coordinateEnd(found)) {
    writer_.closeDatabase();
    return {failures::kPathFileAccessError, names_.index};
  }
  indexTail_.length = reader->files().indexBytes;
  coordinateTail_.length = reader->files().coordinateBytes;
  committed_ = found;
  committedTitle_ = expected.title;
  committedCorners_ = expected.corners;
  title_ = titleRecord(title);
  kind_ = kind;
  if (kind == Kind::kReplacement) {
    // New records are counted as if the old data base were gone but written behind it. If it has
    // 12 segments and last record 83, the shifts are 12 and 83 - 5 = 78, so the first new point,
    // counted as record 6, is written as record 84 at byte 1328.
    segmentShift_ = whole(found.segmentCount);
    pointShift_ = whole(found.lastPointRecord) - kHeaderRecords;
    restart_ = {kNoSegment, std::nullopt};
  } else {
    std::optional<GeoBox> box;
    // Without segments the box stays unset: the corners of an empty data base may be zeros, and
    // merging them would stretch the box to latitude and longitude 0.
    if (found.segmentCount > 0) box = boxOfCorners(expected.corners);
    restart_ = {found, box};
  }
  counts_ = restart_.counts;
  box_ = restart_.box;
  // With the shifts in place these are the ends of the old records for both kinds, so the tail
  // starts right behind what must not change.
  indexTail_.keptFrom = indexEnd(counts_);
  coordinateTail_.keptFrom = coordinateEnd(counts_);
  state_ = State::kWriting;
  return {};
}

bool WriteSession::fits(std::size_t pointCount) const {
  const std::uint64_t last = whole(counts_.lastPointRecord) + pointShift_;
  // The count is tested on its own first so that the sum cannot wrap. The 2 stands for the new
  // entry and the index header. The shifts count as well, so a replacement reaches the limit
  // sooner while the old data base lies in front of it.
  return pointCount <= kMaxRecordNumber && last + pointCount <= kMaxRecordNumber &&
         whole(counts_.segmentCount) + segmentShift_ + 2 <= kMaxRecordNumber;
}

// Writes the points, then the entry, and moves counts_ and box_ forward after both have succeeded.
// Until then counts_ still describes the state before this segment, which is what refusedSegment
// goes back to.
Status WriteSession::add(std::span<const GeoPoint> points, float code, float aux1, float aux2) {
  if (state_ == State::kBroken) return brokenBy_;
  if (state_ != State::kWriting) return {failures::kIllegalFunctionCall, names_.index};
  if (!fits(points.size())) return {failures::kOverflow, names_.coordinates};
  const std::uint64_t first = whole(counts_.lastPointRecord) + 1;
  const SegmentCounts after{counts_.segmentCount + 1.0F,
                            static_cast<float>(first + points.size() - 1)};
  // Over a stale tail, its bytes are kept first (never on a file that
  // grows at its end).
  if (const std::uint64_t end = coordinateEnd(after);
      end > coordinateTail_.keptEnd() && coordinateTail_.keptEnd() < coordinateTail_.length)
      [[unlikely]] {
    if (Status s = keep(coordinateTail_, end); s.failed()) return failed(std::move(s));
  }
  if (const std::uint64_t end = indexEnd(after);
      end > indexTail_.keptEnd() && indexTail_.keptEnd() < indexTail_.length) [[unlikely]] {
    if (Status s = keep(indexTail_, end); s.failed()) return failed(std::move(s));
  }
  float record = static_cast<float>(first + pointShift_);
  for (const GeoPoint& point : points) {
    if (FailureCode f = writer_.writePoint(record, point.latitude, point.longitude);
        f.failed()) [[unlikely]] {
      return refusedSegment(f);
    }
    record = record + 1.0F;
  }
  const SegmentCounts& next = after;
  // The entry's own position is shifted but the point records stored in it are not: they must be
  // right once commitReplacement has moved everything into place.
  if (FailureCode f = writer_.writeIndexEntry(
          static_cast<float>(whole(next.segmentCount) + segmentShift_), static_cast<float>(first),
          next.lastPointRecord, code, aux1, aux2);
      f.failed()) [[unlikely]] {
    return refusedSegment(f);
  }
  counts_ = next;
  if (!points.empty()) mergeBox(box_, boxOfPoints(points));
  return {};
}

Status WriteSession::refusedSegment(FailureCode code) {
  // A value that cannot be stored fails its segment alone.
  if (code != failures::kOverflow) return failed(fromWriter(code));
  // Some points of the segment may already have been written before the value was refused; this
  // takes them away again.
  if (Status back = backTo(counts_); back.failed()) return failed(std::move(back));
  return fromWriter(code);
}

Status WriteSession::keep(StaleTail& tail, std::uint64_t end) {
  // Reads at least a block ahead, so that a run of small segments does not cause a read for each,
  // and stops at the old end of the file.
  const std::uint64_t to = std::min(tail.length, std::max(end, tail.keptEnd() + kMoveBytes));
  const std::string& path = tail.which == Which::kIndex ? names_.index : names_.coordinates;
  return readInto(files_, path, tail.keptEnd(), to, tail.kept);
}

void WriteSession::letGo(StaleTail& tail, std::uint64_t end) {
  if (end <= tail.keptFrom) return;
  // The commit may reach beyond the kept bytes, so the drop is limited to what is there. With
  // keptFrom 260, 1000 bytes kept and an end of 320, 60 bytes go and 940 remain, starting at 320.
  const std::uint64_t drop = std::min<std::uint64_t>(end - tail.keptFrom, tail.kept.size());
  tail.kept.erase(tail.kept.begin(), tail.kept.begin() + static_cast<std::ptrdiff_t>(drop));
  tail.keptFrom = end;
}

WriteSession::Savepoint WriteSession::savepoint() const { return {counts_, box_, commits_}; }

Status WriteSession::rollback(const Savepoint& point) {
  if (state_ == State::kBroken) return {};
  if (state_ != State::kWriting) return {failures::kIllegalFunctionCall, names_.index};
  // An equal commit number means that nothing was committed since the savepoint, so its counts
  // still apply; otherwise restart_ is the earliest state that may be returned to.
  const Restart target =
      point.commits == commits_ ? Restart{point.counts, point.box} : restart_;
  if (Status s = backTo(target.counts); s.failed()) return failed(std::move(s));
  counts_ = target.counts;
  box_ = target.box;
  return {};
}

Status WriteSession::backTo(const SegmentCounts& counts) {
  for (auto [tail, end] : {std::pair{&coordinateTail_, coordinateEnd(counts)},
                           std::pair{&indexTail_, indexEnd(counts)}}) {
    // The records behind `counts` go (buffered ones with them, never handed
    // on), and the stale tail they wrote over comes back.
    if (FailureCode f = writer_.cutFile(tail->which, std::max(end, tail->length)); f.failed()) {
      return fromWriter(f);
    }
    // Bytes beyond keptEnd() were not written over and need nothing. The kept bytes stay in
    // memory, so later segments over the same stretch need no second read.
    if (end < tail->keptEnd()) {
      const auto back = std::span(tail->kept).subspan(static_cast<std::size_t>(end - tail->keptFrom));
      if (FailureCode f = writer_.writeBytes(tail->which, end, back); f.failed()) {
        return fromWriter(f);
      }
    }
  }
  return {};
}

// Keeps the commit's order, corners on the medium before the index header, and stops at the first
// step that fails.
Status WriteSession::restoreHeader() {
  FailureCode f = writer_.writeTitleAndCorners(committedTitle_, committedCorners_);
  if (f.ok()) f = writer_.syncCoordinateFile();
  if (f.ok()) {
    f = writer_.writeIndexHeader(committed_.segmentCount, kPointHeaderCount,
                                 committed_.lastPointRecord);
  }
  if (f.ok()) f = writer_.syncIndexFile();
  return f.ok() ? Status{} : fromWriter(f);
}

Status WriteSession::failed(Status status) {
  // A session that is already broken keeps its first failure in brokenBy_.
  if (state_ != State::kWriting) return status;
  state_ = State::kBroken;
  brokenBy_ = status;
  // A replacement that has begun to move its records can only finish or
  // stay as its provisional header left it: no reader finds a mix.
  if (!moving_) {
    // If going back fails as well, that second status is dropped: the caller is told what broke
    // the session.
    Status back = backTo(restart_.counts);
    if (back.ok()) back = restoreHeader();
    counts_ = restart_.counts;
    box_ = restart_.box;
  }
  return status;
}

Status WriteSession::commit() {
  if (state_ == State::kBroken) return brokenBy_;
  if (state_ != State::kWriting) return {failures::kIllegalFunctionCall, names_.index};
  if (kind_ == Kind::kReplacement && commits_ == 0) return commitReplacement();
  // With nothing new there is nothing to write, except on a creation's first commit, which has to
  // go through even when empty.
  if ((commits_ > 0 || kind_ == Kind::kAppend) && sameCounts(counts_, restart_.counts)) return {};
  if (FailureCode f = writer_.confirmLocks(); f.failed()) return failed(fromWriter(f));
  const CornerTable corners = cornersOf(box_);
  if (FailureCode f = commitSegments(writer_, counts_, title_, corners); f.failed()) {
    return failed(fromWriter(f));
  }
  // Moved forward after commitSegments has succeeded; before that, failed needs the old values to
  // restore the header.
  committed_ = counts_;
  committedTitle_ = title_;
  committedCorners_ = corners;
  restart_ = {counts_, box_};
  ++commits_;
  letGo(coordinateTail_, coordinateEnd(counts_));
  letGo(indexTail_, indexEnd(counts_));
  return {};
}

// Reads through files_ and writes through the buffered writer, so the records to move must already
// be synced. When the replaced data base was empty, `from` equals `to` and the bytes are copied
// onto themselves.
Status WriteSession::moveDown(Which which, std::uint64_t from, std::uint64_t to,
                              std::uint64_t length) {
  const std::string& path = which == Which::kIndex ? names_.index : names_.coordinates;
  OpenedReadable opened = files_.openForReading(path);
  if (opened.error != 0) {
    return {failureFromErrno(FileOperation::kOpen, opened.error), path, opened.error};
  }
  std::vector<std::uint8_t> chunk;
  // Downwards and in order: no write reaches bytes not read yet.
  for (std::uint64_t done = 0; done < length;) {
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kMoveBytes, length - done)));
    const ReadResult read = opened.file->readAt(from + done, chunk);
    if (read.error != 0) {
      return {failureFromErrno(FileOperation::kOpen, read.error), path, read.error};
    }
    // A short read would leave bytes in the chunk that are not from this place, and they would be
    // written as records.
    if (read.read != chunk.size()) return {failures::kDeviceIoError, path, EIO};
    if (FailureCode f = writer_.writeBytes(which, to + done, chunk); f.failed()) {
      return fromWriter(f);
    }
    done += chunk.size();
  }
  return {};
}

Status WriteSession::commitReplacement() {
  if (FailureCode f = writer_.confirmLocks(); f.failed()) return failed(fromWriter(f));
  // The new records on the medium behind the old data base, which is whole
  // until the provisional header replaces its header.
  if (FailureCode f = writer_.syncFiles(); f.failed()) return failed(fromWriter(f));
  // While this header is written and synced moving_ is still false, so a failure here lets failed
  // put the old header back; the old records are untouched.
  if (FailureCode f = writer_.writeIndexHeader(0.0F, kPointHeaderCount, kPointHeaderCount);
      f.failed()) {
    return failed(fromWriter(f));
  }
  if (FailureCode f = writer_.syncIndexFile(); f.failed()) return failed(fromWriter(f));
  moving_ = true;
  const std::uint64_t points = whole(counts_.lastPointRecord) - kHeaderRecords;
  const std::uint64_t segments = whole(counts_.segmentCount);
  // coordinateEnd still includes the shift and so gives the old end. With last record 83 replaced,
  // the points move from 1328 down to 80, and with 12 old segments the entries move from 260 down
  // to 20. The shifts may be cleared only after both moves.
  Status moved = moveDown(Which::kCoordinates, coordinateEnd(kNoSegment),
                          kHeaderRecords * kCoordinateRecordLength,
                          points * kCoordinateRecordLength);
  if (moved.ok()) {
    moved = moveDown(Which::kIndex, indexEnd(kNoSegment), kIndexRecordLength,
                     segments * kIndexRecordLength);
  }
  if (moved.failed()) return failed(std::move(moved));
  const CornerTable corners = cornersOf(box_);
  if (FailureCode f = commitSegments(writer_, counts_, title_, corners); f.failed()) {
    return failed(fromWriter(f));
  }
  moving_ = false;
  segmentShift_ = pointShift_ = 0;
  committed_ = counts_;
  committedTitle_ = title_;
  committedCorners_ = corners;
  restart_ = {counts_, box_};
  ++commits_;
  // From here on the session is an ordinary append: later commits take the usual path, and abandon
  // goes back to this commit.
  kind_ = Kind::kAppend;
  // Behind the new data base lies only what it replaced: cut away.
  indexTail_ = {Which::kIndex, indexEnd(counts_), indexEnd(counts_), {}};
  coordinateTail_ = {Which::kCoordinates, coordinateEnd(counts_), coordinateEnd(counts_), {}};
  // The new data base is committed and recorded in restart_ by now, so a refused cut breaks the
  // session but goes back to the new data base, not the old one.
  if (FailureCode f = writer_.cutFiles(indexTail_.length, coordinateTail_.length); f.failed()) {
    return failed(fromWriter(f));
  }
  return {};
}

Status WriteSession::abandon() {
  if (state_ == State::kIdle) return {};
  Status status;
  // Holds for a broken creation too. Once a commit has been made the files hold a data base, and
  // they are closed below instead of removed.
  if (kind_ == Kind::kCreation && commits_ == 0) {
    state_ = State::kIdle;
    if (FailureCode f = writer_.removeFiles(); f.failed()) status = fromWriter(f);
    return status;
  }
  // A broken session has already been taken back by failed, or must stay as it is because its
  // records were being moved.
  if (state_ == State::kWriting) status = backTo(restart_.counts);
  state_ = State::kIdle;
  // The files are closed even when going back failed, and the earlier failure is the one reported.
  if (FailureCode f = writer_.closeDatabase(); f.failed() && status.ok()) status = fromWriter(f);
  return status;
}

Status WriteSession::erase() {
  if (state_ != State::kWriting && state_ != State::kBroken) {
    return {failures::kIllegalFunctionCall, names_.index};
  }
  // Set before the removal, so the session ends even if removing the files is refused.
  state_ = State::kIdle;
  if (FailureCode f = writer_.removeFiles(); f.failed()) return fromWriter(f);
  return {};
}

Status WriteSession::close() { return abandon(); }

}  // namespace talvik
