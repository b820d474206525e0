// Read-only files over the platform's open, fstat and pread.
//
// A file is opened with O_RDONLY, O_CLOEXEC, O_NOCTTY and O_NONBLOCK (the
// open never waits for the other end of a named pipe) and must be a regular
// file: a directory is refused with EISDIR, a pipe, device or socket with
// ENXIO. Nothing is locked, created or changed. Reads are pread calls made
// again after EINTR and continued after a short count until the block is
// full or the file ends. Several threads may read one file at once.
#ifndef TALVIK_DATABASE_POSIX_READABLE_FILES_H_
#define TALVIK_DATABASE_POSIX_READABLE_FILES_H_

#include "database/readable_file.h"

namespace talvik {

class PosixReadableFiles : public ReadableFiles {
 public:
  OpenedFile openForReading(const std::string& path) override;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_POSIX_READABLE_FILES_H_
