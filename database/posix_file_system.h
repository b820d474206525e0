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
#ifndef TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
#define TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_

#include "database/file_system.h"

namespace talvik {

class PosixFileSystem : public FileSystem {
 public:
  OpenResult open(const std::string& path, OpenAccess access) override;
  int create(const std::string& path) override;
  // One pwrite; a short count is reported as it is, not completed.
  WriteResult writeAt(FileHandle file, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override;
  // The descriptor is released even when close reports a failure; EINTR
  // counts as success, since Linux has released the descriptor by then.
  int close(FileHandle file) override;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_POSIX_FILE_SYSTEM_H_
