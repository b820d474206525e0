// The one table that turns the platform's refusals (errno values) into
// failure numbers, by the operation that was refused.
#ifndef TALVIK_DATABASE_FILE_ERRORS_H_
#define TALVIK_DATABASE_FILE_ERRORS_H_

#include <cstddef>

#include "base/failure_code.h"

namespace talvik {

enum class FileOperation {
  kExistenceTest,  // read-only open of an index file to see whether it exists
  kOpen,           // data base open (read-write, write-only, read-only)
  kCreate,         // creation of a data base file that does not exist
  kWrite,          // positioned record write
  kClose,          // closing a data base file
  kLock,           // the exclusive lock a data base writer takes on a file
  kSync,           // synchronising a data base file, or its directory
};

inline constexpr std::size_t kFileOperationCount = 7;

// The failure number of a refusal, by the refused operation:
//   a directory of the path missing (ENOTDIR, ELOOP at the existence test;
//     ENOENT at creation) 76;
//   a symbolic link in place of a file to write (ELOOP at an open or a
//     creation) 75;
//   the file itself missing (ENOENT) 53 at the existence test;
//   a name the file system refuses (ENAMETOOLONG, EILSEQ, EINVAL at an
//     open) 64;
//   a sharing or lock conflict (ETXTBSY, EBUSY, EAGAIN/EWOULDBLOCK, EDEADLK;
//     EACCES from a lock) and a write-protected medium (EROFS) 70;
//   no locks to be had (ENOLCK) 75, at the existence test too;
//   no room for a directory entry at creation (ENOSPC, EDQUOT, EMLINK) 67;
//   no room for the data at a write or a sync (ENOSPC, EDQUOT, EFBIG) 61;
//     a close refused for any reason is 75 (70 for a sharing conflict);
//   a refused write position (EINVAL, ESPIPE at a write) 63;
//   device faults, and a name that is no regular file: ENXIO/ENODEV 68, ENOMEDIUM 71, EMEDIUMTYPE 72,
//     ETIMEDOUT 24, EIO 57; no memory (ENOMEM) 7;
//   access refused otherwise (EACCES, EPERM, EISDIR) 75, at the existence
//     test too; a write on a handle open for reading only (EBADF) 75; a
//     name taken by a link at an exclusive creation (EEXIST) 75;
//   anything else (EMFILE, ENFILE and the like): 53 at the existence test,
//     75 elsewhere.
// REQUIRES: error != 0.
FailureCode failureFromErrno(FileOperation operation, int error);

// True for the refusals after which the data base open tries the next,
// narrower access (read-write, then write-only, then read-only): access
// denied (EACCES, EPERM) and sharing or lock conflicts (ETXTBSY, EBUSY,
// EAGAIN/EWOULDBLOCK, EDEADLK). A write-protected medium (EROFS) is not one:
// it fails at once with 70.
bool isAccessDenial(int error);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_ERRORS_H_
