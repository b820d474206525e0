// The file layer: the few file services the programs need, behind one
// interface with a readable side (ReadableFiles, readable_file.h: what the
// reader opens) and a writable side (FileSystem::open and createExclusive:
// what the data base writer opens), so that the core can be tested in memory,
// refusals can be injected (tests run as root, where permissions refuse
// nothing), and the same writer and reader run over the platform's files and
// over a GIS library's virtual files.
//
// Every refusal is reported as the platform's error number (an errno value);
// turning it into a failure number is the job of the errno table
// (file_errors.h), which knows which operation was refused. Nothing of the
// layer maps an error on success.
//
// A missing file and a missing directory must be told apart by the writable
// side (the existence test reports 53 for the one and 76 for the other), so
// ENOENT from open() and createExclusive() means only that the file itself is
// missing from a directory that exists. When a directory of the path is
// missing, they report ENOTDIR instead (the POSIX layer looks at the parent
// directory when the platform says ENOENT). The readable side reports the
// platform's refusal as it is.
#ifndef TALVIK_DATABASE_FILE_SYSTEM_H_
#define TALVIK_DATABASE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/files/readable_file.h"

namespace talvik {

enum class OpenAccess { kReadWrite, kWriteOnly, kReadOnly };

struct WriteResult {
  std::size_t written = 0;  // bytes stored; may be fewer than asked
  int error = 0;            // errno when the write was refused outright
};

// One file opened by FileSystem::open or createExclusive, with the access it
// was opened with (the existence test opens one read-only, only to test its
// lock). The file is released when the object goes; close() releases it
// earlier and reports a refusal. After close() every call but close() is
// refused with EBADF.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // One positioned write of `bytes` at byte `offset` from the start of the
  // file; writing at or past the end extends the file. A short count is
  // reported as it is, not completed. EBADF on a file open for reading only.
  // Inline, since it runs for every record: on success it is one virtual
  // call (store), which a platform's file may pass straight on to the
  // system's write, so that the write returns to the caller's own frame.
  WriteResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const std::int64_t stored = store(offset, bytes);
    if (stored >= 0) [[likely]] return {static_cast<std::size_t>(stored), 0};
    return afterRefusedStore(offset, bytes);
  }

  // Waits until every byte written to the file is on the medium, with what
  // is needed to read it back (its length). Returns 0 or the errno of the
  // refusal (EIO, ENOSPC, EDQUOT, ...).
  virtual int sync() = 0;

  // Takes an exclusive advisory lock on the whole file, without waiting:
  // EWOULDBLOCK (EAGAIN) when another open of the file holds a lock, or when
  // the file was removed from its directory meanwhile, or its path names
  // another file by now (checked once the lock is held, so that a writer
  // never fills a file that a delete has taken away). The lock is released
  // when the file is closed. Only data base writers lock; nobody waits.
  // REQUIRES: the file is open for writing.
  virtual int lock() = 0;

  // Tells whether another open of the file holds a lock, without taking one:
  // 0 when none does, EWOULDBLOCK (EAGAIN) when one does, or the errno of a
  // refused test.
  virtual int testLock() = 0;

  // Removes the file from its directory when the path it was opened by
  // still names this file and the file is empty; otherwise leaves everything
  // as it is. Returns 0 when the file was removed, or the errno of the
  // refusal (ENOTEMPTY when the file is not empty, ESTALE when the path
  // names another file).
  virtual int removeIfEmpty() = 0;

  // Cuts the file to `length` bytes (a longer length extends it with zero
  // bytes). Returns 0 or the errno of the refusal (EBADF on a file open for
  // reading only).
  virtual int truncate(std::uint64_t length) = 0;

  // Closes the file. Returns 0 or the errno of the refusal; the file is
  // released either way.
  virtual int close() = 0;

 protected:
  // One attempt of the write: the number of bytes stored, or -1 when the
  // write was refused; lastRefusal() then gives the errno, until the next
  // call of this file or of the platform.
  virtual std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual int lastRefusal() const = 0;

 private:
  // What a refused store comes to: an interrupted one (EINTR) is made again.
  WriteResult afterRefusedStore(std::uint64_t offset, std::span<const std::uint8_t> bytes);
};

struct OpenedWritable {
  std::unique_ptr<WritableFile> file;  // set when error == 0
  int error = 0;                       // errno of the refusal
};

// The directory that holds a data base's files, opened beforehand so that
// making its names durable at the end of a run needs nothing new (no
// descriptor that a process at its limit could not get).
class SyncableDirectory {
 public:
  virtual ~SyncableDirectory() = default;

  // Makes the names in the directory durable on the medium, so that a file
  // created there is found after a power cut. Returns 0 or the errno of the
  // refusal; 0 where the file system keeps its directories durable by itself
  // and refuses to be asked.
  virtual int sync() = 0;
};

struct OpenedDirectory {
  std::unique_ptr<SyncableDirectory> directory;  // set when error == 0
  int error = 0;                                 // errno of the refusal
};

class FileSystem : public ReadableFiles {
 public:
  // Opens an existing file with the given access. Never creates the file and
  // never shortens it. ENOENT when the file does not exist. For write access
  // (read-write, write-only) the name must be the file itself: a symbolic
  // link in its place, dangling or not, is refused with ELOOP, so that
  // nothing is written through a link the writer did not make. Only regular
  // files are opened: EISDIR for a directory, ENXIO for anything else (a
  // pipe, a device, a socket), and the open never waits.
  virtual OpenedWritable open(const std::string& path, OpenAccess access) = 0;

  // Creates a new empty file with ordinary attributes and opens it for
  // reading and writing. Never follows a link and never takes an existing
  // name: EEXIST when the name is taken already, by a file or by a link
  // (dangling or not).
  virtual OpenedWritable createExclusive(const std::string& path) = 0;

  // Opens the directory holding `path` ("a/b/F" -> "a/b", "F" -> the current
  // directory), for SyncableDirectory::sync.
  virtual OpenedDirectory openDirectoryOf(const std::string& path) = 0;

  // From ReadableFiles: OpenedReadable openForReading(const std::string& path).
};

// Whether a writer (talvik, the GIS driver) holds the file at `path`
// locked, tested without taking a lock: 0 when nobody does, EWOULDBLOCK when
// one does, ENOENT when there is no such file, or the errno of a refused
// test. The file is opened read-only and closed again at once.
int testWriterLock(FileSystem& files, const std::string& path);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_SYSTEM_H_
