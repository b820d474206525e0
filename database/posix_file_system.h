// The file layer over the platform's open, pwrite and close.
//
// Files are opened with O_CLOEXEC and O_NOCTTY and never with O_TRUNC, so an
// existing file keeps its length and contents. A file is created with mode
// 0666 as narrowed by the process's umask. Calls interrupted by a signal
// (EINTR) are made again. When open or create says ENOENT and the parent
// directory of the path does not exist (or is not a directory), the refusal
// is reported as ENOTDIR, so that a missing directory can be told from a
// missing file (file_system.h). Only regular files are opened: a directory
// is refused with EISDIR and a pipe, device or socket with ENXIO, and the
// open never waits (a named pipe is not waited on for its other end).
//
// Locks are open-file-description locks (F_OFD_SETLK) on the whole file:
// they belong to the open, not to the process, so two opens of one file
// conflict even within one process, and they conflict with the POSIX record
// locks (fcntl, lockf) of other programs. Synchronisation is fdatasync for a
// file and fsync for a directory.
#ifndef TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
#define TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_

#include "database/file_system.h"

namespace talvik {

class PosixFileSystem : public FileSystem {
 public:
  OpenResult open(const std::string& path, OpenAccess access) override;
  // O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 as narrowed by the umask.
  OpenResult createExclusive(const std::string& path) override;
  int lock(FileHandle file) override;
  int testLock(FileHandle file) override;
  // One pwrite; a short count is reported as it is, not completed.
  WriteResult writeAt(FileHandle file, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override;
  int sync(FileHandle file) override;
  // EINVAL from fsync (a file system that does not synchronise directories
  // on request) counts as success.
  int syncDirectory(const std::string& path) override;
  int removeIfEmpty(FileHandle file, const std::string& path) override;
  // The descriptor is released even when close reports a failure; EINTR
  // counts as success, since Linux has released the descriptor by then.
  int close(FileHandle file) override;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
