// The data base writer: creates or reopens the two files of a segment data
// base (NAME.NDX, 20-byte index records; NAME.LSF, 16-byte coordinate
// records) and stores records at their record numbers.
//
// Each file has one zero-filled record buffer, created when the file is
// opened. Every write places its fields into the buffer and stores the whole
// buffer as one record with one positioned write; bytes a write does not
// place keep what the buffer held before. Nothing is cached: every record
// reaches the file system when it is written. Closing writes nothing.
//
// That one positioned write per record is this writer's contract, and it
// stays, though the GDAL driver's writes are gathered into large ones
// (BufferedFileSystem, buffered_file_system.h): a refusal (a full disk, a
// medium gone) is met at the write of the record that could not be stored,
// while every record before it is in the file system; a run that ends
// between two writes (killed, interrupted) leaves only whole records, each
// at its place; and nothing is left to hand on at the close, which could
// fail after the run has said it is done. The driver can buffer because it
// writes whole data bases between commits and undoes a creation that fails,
// so a refusal may reach it late; talvik's generator reports each record's
// fate as it goes. The generator's benchmark (bench/graticule_bench.cc)
// holds it to the bare loop of these same writes.
#ifndef TALVIK_DATABASE_SEGMENT_WRITER_H_
#define TALVIK_DATABASE_SEGMENT_WRITER_H_

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/failure_code.h"
#include "database/files/file_errors.h"
#include "database/files/file_system.h"
#include "database/format/geo_point.h"
#include "database/format/record_buffer.h"
#include "database/format/records.h"

namespace talvik {

class SegmentWriter {
 public:
  // What a short write (a full medium) does to the file it was refused:
  // talvik's run closes it; a write session keeps it open, to cut it back.
  enum class OnFullMedium { kClose, kKeepOpen };
  // Whether openFiles may create a file that is not there.
  enum class Creation { kAllowed, kNever };
  // The two files, for the calls that name one.
  enum class Which { kIndex, kCoordinates };
  // The context of the last refusal: the platform's errno (0 when there was
  // none: an overflow, a short write) and the file's name.
  struct Refusal {
    int error = 0;
    std::string path;
  };

  explicit SegmentWriter(FileSystem& files, OnFullMedium onFull = OnFullMedium::kClose);
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;
  // Releases any file still open, ignoring refusals.
  ~SegmentWriter();

  // Opens or creates NAME.NDX, then NAME.LSF (letters a-z of the last path
  // component upper-cased), without shortening either, and locks each
  // (WritableFile::lock) until closeDatabase; the lock never waits. When
  // this open creates either file it also opens their directory for
  // syncDirectory, so that the end of a run needs no new descriptor.
  //   A missing file is created exclusively: a link in its place, dangling
  //   or not, is never followed and fails with 75 (a link to an existing
  //   file is opened as that file).
  //   When access is denied (isAccessDenial in file_errors.h) the open is
  //   retried write-only, then read-only; a file that can be opened only for
  //   reading fails with 75 here, before anything of the data base is
  //   written.
  //   A file locked by another run fails with 70.
  //   A directory that cannot be opened fails as its sync would (75 when
  //   the process has no descriptor left).
  // A failed open leaves nothing open, and a file that it created itself is
  // removed while it is still empty (never one that another run has locked).
  // The name is not checked here: the caller's existence test has done so.
  // A data base still open is closed first.
  FailureCode openDatabase(std::string_view name);

  // openDatabase with the two file names given as they are (no extension
  // added, no letters changed), for callers that name the files themselves.
  // With Creation::kNever a file that is not there fails with 53, and
  // nothing is created.
  FailureCode openFiles(const std::string& indexPath, const std::string& coordinatePath,
                        Creation creation = Creation::kAllowed);

  // Index record 1, then coordinate records 1 (title) and 2-5 (corners).
  // Offsets 12-19 of the index record (reserved) are zero bytes, whatever
  // aux values the last index entry carried. A title of another length is
  // cut or blank-padded to 16 characters.
  // REQUIRES: open.
  FailureCode writeHeaders(float segmentCount, float pointHeaderCount, float lastPointRecord,
                           std::string_view title, const CornerTable& corners);
  // The two halves of writeHeaders: index record 1 alone (one write of one
  // record), and coordinate records 1 to 5.
  FailureCode writeIndexHeader(float segmentCount, float pointHeaderCount, float lastPointRecord);
  FailureCode writeTitleAndCorners(std::string_view title, const CornerTable& corners);

  // Cuts the index file to `indexBytes` and the coordinate file to
  // `coordinateBytes`, dropping whatever was written beyond. Fails with the
  // errno table's number of the refusal.
  // REQUIRES: open.
  FailureCode cutFiles(std::uint64_t indexBytes, std::uint64_t coordinateBytes);

  // Removes both files from their directory while they are still locked
  // (the index file first, so that no reader finds a data base once the
  // first cut is made; each cut to nothing, then removed when its path still names it: a file
  // that is no longer there, or whose path names another file by now, is
  // gone already), then closes them. For a creation that is given up; never for a data base
  // that was there before.
  // REQUIRES: open.
  FailureCode removeFiles();

  // Takes each file's lock again (WritableFile::lock), which also checks
  // that its path still names it: fails with the lock's failure (70) when
  // either file was removed or replaced meanwhile, so that a writer can
  // tell, before it commits, that its records went to files no reader finds.
  // REQUIRES: open.
  FailureCode confirmLocks();

  // Closes both files, first removing those that this open created while
  // they are still empty.
  void closeRemovingCreated();

  // `bytes` written as they are at byte `offset` of one file (one write), or
  // the file cut to `length` bytes: the write session's copies of records
  // and of a stale tail. Fail with the errno table's number of the refusal.
  // REQUIRES: open.
  FailureCode writeBytes(Which which, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  FailureCode cutFile(Which which, std::uint64_t length);

  // The errno and file name behind the last failure a call returned.
  const Refusal& lastRefusal() const { return refusal_; }

  // Index record segmentNumber + 1.
  // Inline, like writePoint: they run for every record of a run.
  FailureCode writeIndexEntry(float segmentNumber, float firstPointRecord, float lastPointRecord,
                              float segmentCode, float auxValue1, float auxValue2) {
    RecordBuffer& entry = index_.buffer;
    FailureCode failed = entry.placeSingle(IndexEntryRecord::firstPointRecord, firstPointRecord);
    if (failed.ok()) failed = entry.placeSingle(IndexEntryRecord::lastPointRecord, lastPointRecord);
    if (failed.ok()) failed = entry.placeSingle(IndexEntryRecord::segmentCode, segmentCode);
    if (failed.ok()) failed = entry.placeSingle(IndexEntryRecord::auxValue1, auxValue1);
    if (failed.ok()) failed = entry.placeSingle(IndexEntryRecord::auxValue2, auxValue2);
    if (failed.ok()) failed = writeRecord(index_, segmentNumber + 1.0f);
    return failed;
  }

  // Coordinate record recordNumber.
  FailureCode writePoint(float recordNumber, double latitude, double longitude) {
    RecordBuffer& point = coordinates_.buffer;
    FailureCode failed = point.placeDouble(PointRecord::latitude, latitude);
    if (failed.ok()) failed = point.placeDouble(PointRecord::longitude, longitude);
    if (failed.ok()) failed = writeRecord(coordinates_, recordNumber);
    return failed;
  }

  // Waits until every record written so far is on the medium: the
  // coordinate file, then the index file. A refusal fails with the errno
  // table's number (61 for a full medium or quota, 57 for an I/O error).
  // REQUIRES: open.
  FailureCode syncFiles();
  // The same for one file alone.
  FailureCode syncCoordinateFile() { return syncFile(coordinates_); }
  FailureCode syncIndexFile() { return syncFile(index_); }

  // When this open created either file, makes their directory durable
  // (once per open, through the directory opened with the files); nothing
  // otherwise. Fails like syncFiles.
  FailureCode syncDirectory();

  // Closes the coordinate file, then the index file, and lets the directory
  // go; passes over a file that is not open. Writes nothing. Both files are
  // released even when a close is refused; the first refusal is returned.
  FailureCode closeDatabase();

  // Every write above fails with:
  //   6 when a value to store (or the record number) overflows; the record
  //     is then not written;
  //   63 for a record number that rounds (ties to even) to 0 or less, or
  //     whose byte offset does not fit in 32 bits (unsigned);
  //   61 for a short write, after closing the file being written;
  //   the errno table's failure for a refused write (75 on a file open for
  //     reading only);
  //   52 when the file it writes is not open (never in a regular run).

  bool isOpen() const;

 private:
  struct OpenFile {
    std::unique_ptr<WritableFile> file;
    RecordBuffer buffer;
    std::size_t recordLength = 0;
    std::string path;
    bool created = false;  // by this open
    bool isOpen() const { return file != nullptr; }
  };
  struct Opened {
    OpenedWritable result;
    OpenAccess access = OpenAccess::kReadWrite;  // of the file, when opened
    bool created = false;
    FileOperation refused = FileOperation::kOpen;  // the operation that failed
  };

  Opened openOrCreate(const std::string& path, Creation creation);
  // `failure` with `error` noted as the refusal of `file`'s path.
  FailureCode refused(FailureCode failure, const OpenFile& file, int error);
  FailureCode openFile(const std::string& path, std::size_t recordLength, OpenFile& file,
                       Creation creation);
  OpenFile& fileOf(Which which) { return which == Which::kIndex ? index_ : coordinates_; }
  // Removes the file when this open created it and it is still empty.
  void discardIfCreated(OpenFile& file);
  FailureCode syncFile(OpenFile& file);
  // Stores the file's whole record buffer as record `recordNumber`: one
  // positioned write, made from the caller's own frame (no call between it
  // and the file layer), and nothing else on success.
  FailureCode writeRecord(OpenFile& file, float recordNumber) {
    if (!file.isOpen()) return failures::kBadFileNameOrNumber;
    const float rounded = nearestWhole(recordNumber);
    if (!(rounded >= static_cast<float>(std::numeric_limits<std::int32_t>::min()) &&
          rounded < -static_cast<float>(std::numeric_limits<std::int32_t>::min()))) {
      return failures::kOverflow;
    }
    const auto record = static_cast<std::int64_t>(rounded);
    if (record <= 0) return failures::kBadRecordNumber;
    const auto offset = static_cast<std::uint64_t>(record - 1) * file.recordLength;
    if (offset > std::numeric_limits<std::uint32_t>::max()) return failures::kBadRecordNumber;
    const WriteResult written = file.file->writeAt(offset, file.buffer.bytes());
    if (written.error == 0 && written.written == file.recordLength) [[likely]] return kNoFailure;
    return refusedWrite(file, written);
  }
  // The failure of a write that was refused or stored less than the record.
  FailureCode refusedWrite(OpenFile& file, const WriteResult& written);
  // The whole number nearest to `value`, ties to even, as a single; NaN and
  // the infinities as they are. Exact: every single of 2^23 or more is whole
  // already, and below it the sum with 2^23 is rounded to a whole number by
  // the arithmetic itself (round to nearest, ties to even).
  static float nearestWhole(float value) {
    constexpr float kTwoTo23 = 8388608.0f;
    if (!(std::fabs(value) < kTwoTo23)) return value;
    return value >= 0 ? (value + kTwoTo23) - kTwoTo23 : (value - kTwoTo23) + kTwoTo23;
  }
  FailureCode closeFile(OpenFile& file);

  FileSystem& files_;
  OnFullMedium onFull_;
  Refusal refusal_;
  OpenFile index_;
  OpenFile coordinates_;
  std::unique_ptr<SyncableDirectory> directory_;  // when this open created a file
  bool directorySynced_ = false;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_SEGMENT_WRITER_H_
