// The file layer over the platform's open, pread, pwrite and close.
//
// Files are opened with O_CLOEXEC and O_NOCTTY and never with O_TRUNC, so an
// existing file keeps its length and contents. A file is created with mode
// 0666 as narrowed by the process's umask. Calls interrupted by a signal
// (EINTR) are made again. Only regular files are opened, by either side: a
// directory is refused with EISDIR and a pipe, device or socket with ENXIO,
// and the open never waits (a named pipe is not waited on for its other
// end). When the writable side's open or create says ENOENT and the parent
// directory of the path does not exist (or is not a directory), the refusal
// is reported as ENOTDIR, so that a missing directory can be told from a
// missing file (file_system.h).
//
// Locks are open-file-description locks (F_OFD_SETLK) on the whole file:
// they belong to the open, not to the process, so two opens of one file
// conflict even within one process, and they conflict with the POSIX record
// locks (fcntl, lockf) of other programs. Synchronisation is fdatasync for a
// file and fsync for a directory (opened O_RDONLY | O_DIRECTORY); EINVAL
// from the directory's fsync (a file system that does not synchronise
// directories on request) counts as success.
//
// Reads are pread calls continued after a short count until the block is
// full or the file ends; several threads may read one file at once.
#ifndef TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
#define TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/files/file_system.h"

namespace talvik {

// A file of the writable side: the descriptor and the path it was opened by.
class PosixWritableFile : public WritableFile {
 public:
  // Takes over `descriptor`, open on `path`.
  PosixWritableFile(int descriptor, std::string path);
  ~PosixWritableFile() override;
  PosixWritableFile(const PosixWritableFile&) = delete;
  PosixWritableFile& operator=(const PosixWritableFile&) = delete;

  int sync() override;
  int lock() final;
  int testLock() final;
  int removeIfEmpty() final;
  int truncate(std::uint64_t length) final;  // ftruncate
  // The descriptor is released even when close reports a failure; EINTR
  // counts as success, since Linux has released the descriptor by then.
  int close() final;

 protected:
  // One pwrite and nothing else (a call the compiler turns into a jump), so
  // that the system's write returns straight to the writer; EINVAL for an
  // offset beyond what the platform addresses.
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) final;
  int lastRefusal() const final;

 private:
  int descriptor_;
  std::string path_;
};

class PosixFileSystem : public FileSystem {
 public:
  // O_NOFOLLOW for write access (read-write, write-only): a symbolic link
  // in the last component, dangling or not, is refused with ELOOP.
  OpenedWritable open(const std::string& path, OpenAccess access) override;
  // O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 as narrowed by the umask.
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override;
  // O_RDONLY; nothing is locked, created or changed.
  OpenedReadable openForReading(const std::string& path) override;

 protected:
  // The file object for a descriptor the writable side has opened; a layer
  // derived from this one may give files of its own kind.
  virtual std::unique_ptr<PosixWritableFile> adopt(int descriptor, const std::string& path);
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
