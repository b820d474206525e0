#include "database/file_errors.h"

#include <array>
#include <cerrno>

namespace talvik {
namespace {

// One row per errno: the failure number for each operation, in the order of
// FileOperation (existence test, open, create, write, close, lock, sync).
struct ErrnoRow {
  int error;
  std::array<std::uint8_t, kFileOperationCount> failure;
};

// An errno without a row: any other refusal.
constexpr std::array<std::uint8_t, kFileOperationCount> kOtherRefusal{53, 75, 75, 75, 75, 75, 75};

constexpr ErrnoRow kErrnoTable[] = {
    //                exist open create write close lock sync
    // The file, or a directory of its path, is missing. The file layer
    // reports ENOENT only for the file itself, ENOTDIR for a directory.
    {ENOENT, /*    */ {53, 75, 76, 75, 75, 75, 75}},
    {ENOTDIR, /*   */ {76, 76, 76, 75, 75, 75, 75}},
    {ELOOP, /*     */ {76, 76, 76, 75, 75, 75, 75}},
    // A name the file system refuses.
    {ENAMETOOLONG, {64, 64, 64, 75, 75, 75, 75}},
    {EILSEQ, /*    */ {64, 64, 64, 75, 75, 75, 75}},
    // The name is taken at creation: by a link, dangling or not, which is
    // never followed when a file is created.
    {EEXIST, /*    */ {53, 75, 75, 75, 75, 75, 75}},
    // Access refused for a reason other than sharing. A write refused on a
    // handle open for reading only comes back as EBADF. Some systems report
    // a lock held by another open as EACCES.
    {EACCES, /*    */ {75, 75, 75, 75, 75, 70, 75}},
    {EPERM, /*     */ {75, 75, 75, 75, 75, 75, 75}},
    {EISDIR, /*    */ {75, 75, 75, 75, 75, 75, 75}},
    {EBADF, /*     */ {53, 75, 75, 75, 75, 75, 75}},
    // Sharing and lock conflicts, and a write-protected medium.
    {ETXTBSY, /*   */ {70, 70, 70, 70, 70, 70, 70}},
    {EBUSY, /*     */ {70, 70, 70, 70, 70, 70, 70}},
    {EAGAIN, /*    */ {70, 70, 70, 70, 70, 70, 70}},  // also EWOULDBLOCK
    {EDEADLK, /*   */ {70, 70, 70, 70, 70, 70, 70}},
    {EROFS, /*     */ {70, 70, 70, 70, 70, 70, 70}},
    // No locks to be had on this file system: the file cannot be shared
    // safely, so it is refused, at the existence test too.
    {ENOLCK, /*    */ {75, 75, 75, 75, 75, 75, 75}},
    // No room: for a directory entry at creation, for data at a write or
    // when written data is synchronised.
    {ENOSPC, /*    */ {53, 75, 67, 61, 75, 75, 61}},
    {EDQUOT, /*    */ {53, 75, 67, 61, 75, 75, 61}},
    {EMLINK, /*    */ {53, 75, 67, 75, 75, 75, 75}},
    {EFBIG, /*     */ {53, 75, 75, 61, 75, 75, 61}},
    // The write position is refused.
    {EINVAL, /*    */ {64, 64, 64, 63, 75, 75, 75}},
    {ESPIPE, /*    */ {53, 75, 75, 63, 75, 75, 75}},
    // Too many open files: any other refusal.
    {EMFILE, /*    */ {53, 75, 75, 75, 75, 75, 75}},
    {ENFILE, /*    */ {53, 75, 75, 75, 75, 75, 75}},
    // Device-level faults.
    {ENXIO, /*     */ {68, 68, 68, 68, 68, 68, 68}},
    {ENODEV, /*    */ {68, 68, 68, 68, 68, 68, 68}},
    {ENOMEDIUM, /* */ {71, 71, 71, 71, 71, 71, 71}},
    {EMEDIUMTYPE, {72, 72, 72, 72, 72, 72, 72}},
    {ETIMEDOUT, /* */ {24, 24, 24, 24, 24, 24, 24}},
    {EIO, /*       */ {57, 57, 57, 57, 57, 57, 57}},
    {ENOMEM, /*    */ {7, 7, 7, 7, 7, 7, 7}},
};

static_assert(EAGAIN == EWOULDBLOCK, "one row serves both");

}  // namespace

FailureCode failureFromErrno(FileOperation operation, int error) {
  const auto column = static_cast<std::size_t>(operation);
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.error == error) return failure(row.failure[column]);
  }
  return failure(kOtherRefusal[column]);
}

bool isAccessDenial(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case EDEADLK:
      return true;
    default:
      return false;
  }
}

}  // namespace talvik
