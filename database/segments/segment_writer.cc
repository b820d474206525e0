#include "database/segments/segment_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "database/files/database_names.h"
#include "database/files/file_errors.h"
#include "database/format/file_name.h"
#include "database/format/records.h"

namespace talvik {

SegmentWriter::SegmentWriter(FileSystem& files, OnFullMedium onFull)
    : files_(files), onFull_(onFull) {}

FailureCode SegmentWriter::refused(FailureCode failure, const OpenFile& file, int error) {
  refusal_ = {error, file.path};
  return failure;
}

SegmentWriter::~SegmentWriter() { closeDatabase(); }

bool SegmentWriter::isOpen() const { return index_.isOpen() && coordinates_.isOpen(); }

// Opens the file for reading and writing, narrowing the access where it is
// denied (write-only, then read-only), or creates it exclusively when it does
// not exist. A name that is taken when the file is to be created was taken
// meanwhile: by a file another run created (it is opened, and its lock
// decides) or by a link to nothing, which is not followed (EEXIST).
SegmentWriter::Opened SegmentWriter::openOrCreate(const std::string& path, Creation creation) {
  OpenedWritable opened = files_.open(path, OpenAccess::kReadWrite);
  if (opened.error == ENOENT && creation == Creation::kAllowed) {
    opened = files_.createExclusive(path);
    if (opened.error == 0) return {std::move(opened), OpenAccess::kReadWrite, true};
    if (opened.error != EEXIST) {
      return {std::move(opened), OpenAccess::kReadWrite, false, FileOperation::kCreate};
    }
    opened = files_.open(path, OpenAccess::kReadWrite);
    if (opened.error == ENOENT) {
      return {{nullptr, EEXIST}, OpenAccess::kReadWrite, false, FileOperation::kCreate};
    }
  }
  OpenAccess access = OpenAccess::kReadWrite;
  if (isAccessDenial(opened.error)) {
    access = OpenAccess::kWriteOnly;
    opened = files_.open(path, access);
    if (isAccessDenial(opened.error)) {
      access = OpenAccess::kReadOnly;
      opened = files_.open(path, access);
    }
  }
  return {std::move(opened), access, false};
}

FailureCode SegmentWriter::openFile(const std::string& path, std::size_t recordLength,
                                      OpenFile& file, Creation creation) {
  Opened opened = openOrCreate(path, creation);
  file.path = path;
  if (opened.result.error != 0) {
    const FileOperation operation =
        opened.result.error == ENOENT ? FileOperation::kExistenceTest : opened.refused;
    return refused(failureFromErrno(operation, opened.result.error), file, opened.result.error);
  }
  file.file = std::move(opened.result.file);
  file.created = opened.created;
  // A file that can be opened only for reading could not be written: it is
  // refused before anything of the data base is written over.
  if (opened.access == OpenAccess::kReadOnly) {
    closeFile(file);
    return refused(failureFromErrno(FileOperation::kOpen, EACCES), file, EACCES);
  }
  if (const int error = file.file->lock(); error != 0) {
    // A file that another run holds is that run's, even when this open
    // created it; any other refusal leaves a created file to be removed.
    const FailureCode failed = failureFromErrno(FileOperation::kLock, error);
    if (failed != failures::kPermissionDenied) discardIfCreated(file);
    closeFile(file);
    return refused(failed, file, error);
  }
  file.buffer = RecordBuffer(recordLength);
  file.recordLength = recordLength;
  return kNoFailure;
}

void SegmentWriter::discardIfCreated(OpenFile& file) {
  if (file.isOpen() && file.created) file.file->removeIfEmpty();
}

FailureCode SegmentWriter::openDatabase(std::string_view name) {
  const DatabaseNames names = talvikNames(name);
  return openFiles(names.index, names.coordinates);
}

FailureCode SegmentWriter::openFiles(const std::string& indexPath,
                                       const std::string& coordinatePath, Creation creation) {
  closeDatabase();  // never leaves a file behind, should a data base still be open
  index_.created = coordinates_.created = false;
  directorySynced_ = false;
  if (const FailureCode failed = openFile(indexPath, kIndexRecordLength, index_, creation);
      failed.failed()) {
    return failed;
  }
  FailureCode failed = openFile(coordinatePath, kCoordinateRecordLength, coordinates_, creation);
  if (failed.ok() && (index_.created || coordinates_.created)) {
    // The directory that the end of the run makes durable is opened now,
    // while the files are: a run that cannot have it does not begin.
    OpenedDirectory directory = files_.openDirectoryOf(indexPath);
    if (directory.error != 0) {
      refusal_ = {directory.error, indexPath};
      failed = failureFromErrno(FileOperation::kSync, directory.error);
      discardIfCreated(coordinates_);
      closeFile(coordinates_);
    }
    directory_ = std::move(directory.directory);
  }
  if (failed.failed()) {
    // An index file made by this open goes again, under its lock.
    discardIfCreated(index_);
    closeFile(index_);
  }
  return failed;
}

FailureCode SegmentWriter::refusedWrite(OpenFile& file, const WriteResult& written) {
  const FailureCode failed = written.error != 0
                                 ? failureFromErrno(FileOperation::kWrite, written.error)
                                 : failures::kDiskFull;  // a short write
  refusal_ = {written.error != 0 ? written.error : ENOSPC, file.path};
  // A medium that is full closes the file being written (talvik's run).
  if (failed == failures::kDiskFull && onFull_ == OnFullMedium::kClose) closeFile(file);
  return failed;
}

FailureCode SegmentWriter::writeHeaders(float segmentCount, float pointHeaderCount,
                                          float lastPointRecord, std::string_view title,
                                          const CornerTable& corners) {
  if (FailureCode f = writeIndexHeader(segmentCount, pointHeaderCount, lastPointRecord);
      f.failed()) {
    return f;
  }
  return writeTitleAndCorners(title, corners);
}

FailureCode SegmentWriter::writeIndexHeader(float segmentCount, float pointHeaderCount,
                                              float lastPointRecord) {
  RecordBuffer& header = index_.buffer;
  FailureCode failed = header.placeSingle(IndexHeaderRecord::segmentCount, segmentCount);
  if (failed.ok()) failed = header.placeSingle(IndexHeaderRecord::pointHeaderCount, pointHeaderCount);
  if (failed.ok()) failed = header.placeSingle(IndexHeaderRecord::lastPointRecord, lastPointRecord);
  if (failed.ok()) header.placeZeros(IndexHeaderRecord::reserved);
  if (failed.ok()) failed = writeRecord(index_, 1.0f);
  return failed;
}

FailureCode SegmentWriter::writeTitleAndCorners(std::string_view title,
                                                  const CornerTable& corners) {
  coordinates_.buffer.placeText(TitleRecord::title, title);
  if (FailureCode failed = writeRecord(coordinates_, 1.0f); failed.failed()) return failed;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    RecordBuffer& record = coordinates_.buffer;
    FailureCode failed = record.placeDouble(CornerRecord::latitude, corners[i].latitude);
    if (failed.ok()) failed = record.placeDouble(CornerRecord::longitude, corners[i].longitude);
    if (failed.ok()) failed = writeRecord(coordinates_, static_cast<float>(i + 2));
    if (failed.failed()) return failed;
  }
  return kNoFailure;
}

FailureCode SegmentWriter::cutFiles(std::uint64_t indexBytes, std::uint64_t coordinateBytes) {
  if (!isOpen()) return failures::kBadFileNameOrNumber;
  for (auto [file, length] : {std::pair{&coordinates_, coordinateBytes}, {&index_, indexBytes}}) {
    if (const int error = file->file->truncate(length); error != 0) {
      return refused(failureFromErrno(FileOperation::kWrite, error), *file, error);
    }
  }
  return kNoFailure;
}

FailureCode SegmentWriter::writeBytes(Which which, std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) {
  OpenFile& file = fileOf(which);
  if (!file.isOpen()) return failures::kBadFileNameOrNumber;
  const WriteResult written = file.file->writeAt(offset, bytes);
  if (written.error == 0 && written.written == bytes.size()) return kNoFailure;
  return refusedWrite(file, written);
}

FailureCode SegmentWriter::cutFile(Which which, std::uint64_t length) {
  OpenFile& file = fileOf(which);
  if (!file.isOpen()) return failures::kBadFileNameOrNumber;
  if (const int error = file.file->truncate(length); error != 0) {
    return refused(failureFromErrno(FileOperation::kWrite, error), file, error);
  }
  return kNoFailure;
}

FailureCode SegmentWriter::removeFiles() {
  FailureCode failed = isOpen() ? kNoFailure : failures::kBadFileNameOrNumber;
  for (OpenFile* file : {&index_, &coordinates_}) {
    if (!file->isOpen()) continue;
    int error = file->file->truncate(0);
    if (error == 0) error = file->file->removeIfEmpty();
    if (error == ESTALE || error == ENOENT) error = 0;
    if (error != 0 && failed.ok()) {
      failed = refused(failureFromErrno(FileOperation::kWrite, error), *file, error);
    }
  }
  closeDatabase();
  return failed;
}

FailureCode SegmentWriter::confirmLocks() {
  if (!isOpen()) return failures::kBadFileNameOrNumber;
  for (OpenFile* file : {&index_, &coordinates_}) {
    if (const int error = file->file->lock(); error != 0) {
      return refused(failureFromErrno(FileOperation::kLock, error), *file, error);
    }
  }
  return kNoFailure;
}

void SegmentWriter::closeRemovingCreated() {
  discardIfCreated(coordinates_);
  discardIfCreated(index_);
  closeDatabase();
}

FailureCode SegmentWriter::syncFile(OpenFile& file) {
  if (!file.isOpen()) return failures::kBadFileNameOrNumber;
  const int error = file.file->sync();
  return error == 0 ? kNoFailure : refused(failureFromErrno(FileOperation::kSync, error), file, error);
}

FailureCode SegmentWriter::syncFiles() {
  if (const FailureCode failed = syncFile(coordinates_); failed.failed()) return failed;
  return syncFile(index_);
}

FailureCode SegmentWriter::syncDirectory() {
  if (directorySynced_ || !(index_.created || coordinates_.created)) return kNoFailure;
  if (directory_ == nullptr) return failures::kBadFileNameOrNumber;  // no data base open
  directorySynced_ = true;
  const int error = directory_->sync();
  return error == 0 ? kNoFailure : failureFromErrno(FileOperation::kSync, error);
}

FailureCode SegmentWriter::closeFile(OpenFile& file) {
  if (!file.isOpen()) return kNoFailure;
  const int error = file.file->close();
  file.file.reset();  // released whether or not the close was refused
  return error == 0 ? kNoFailure : refused(failureFromErrno(FileOperation::kClose, error), file, error);
}

FailureCode SegmentWriter::closeDatabase() {
  const FailureCode coordinates = closeFile(coordinates_);
  const FailureCode index = closeFile(index_);
  directory_.reset();
  return coordinates.failed() ? coordinates : index;
}

}  // namespace talvik
