#include "database/files/file_errors.h"

#include <array>
#include <cerrno>

namespace talvik {
namespace {

// Short names for the table's cells: the failure numbers of
// base/failure_code.h.
constexpr FailureCode kNotFound = failures::kFileNotFound;        // 53
constexpr FailureCode kAccess = failures::kPathFileAccessError;   // 75
constexpr FailureCode kNoPath = failures::kPathNotFound;          // 76
constexpr FailureCode kBadName = failures::kBadFileName;          // 64
constexpr FailureCode kDenied = failures::kPermissionDenied;      // 70
constexpr FailureCode kTooMany = failures::kTooManyFiles;         // 67
constexpr FailureCode kFull = failures::kDiskFull;                // 61
constexpr FailureCode kRecordNo = failures::kBadRecordNumber;     // 63
constexpr FailureCode kNoDevice = failures::kDeviceUnavailable;   // 68
constexpr FailureCode kNotReady = failures::kDiskNotReady;        // 71
constexpr FailureCode kMedia = failures::kDiskMediaError;         // 72
constexpr FailureCode kTimeout = failures::kDeviceTimeout;        // 24
constexpr FailureCode kIoError = failures::kDeviceIoError;        // 57
constexpr FailureCode kMemory = failures::kOutOfMemory;           // 7

// One row per errno: the failure number for each operation, in the order of
// FileOperation (existence test, open, create, write, close, lock, sync).
struct ErrnoRow {
  int error;
  std::array<FailureCode, kFileOperationCount> failure;
};

// An errno without a row: any other refusal.
constexpr std::array<FailureCode, kFileOperationCount> kOtherRefusal{
    kNotFound, kAccess, kAccess, kAccess, kAccess, kAccess, kAccess};

constexpr ErrnoRow kErrnoTable[] = {
    //              exist      open       create     write      close      lock       sync
    // The file, or a directory of its path, is missing. The file layer
    // reports ENOENT only for the file itself, ENOTDIR for a directory.
    {ENOENT,       {kNotFound, kAccess,   kNoPath,   kAccess,   kAccess,   kAccess,   kAccess}},
    {ENOTDIR,      {kNoPath,   kNoPath,   kNoPath,   kAccess,   kAccess,   kAccess,   kAccess}},
    // A link where a data base file should be (never followed to write), or
    // a loop of links in the path.
    {ELOOP,        {kNoPath,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    // A name the file system refuses.
    {ENAMETOOLONG, {kBadName,  kBadName,  kBadName,  kAccess,   kAccess,   kAccess,   kAccess}},
    {EILSEQ,       {kBadName,  kBadName,  kBadName,  kAccess,   kAccess,   kAccess,   kAccess}},
    // The name is taken at creation: by a link, dangling or not, which is
    // never followed when a file is created.
    {EEXIST,       {kNotFound, kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    // Access refused for a reason other than sharing. A write refused on a
    // handle open for reading only comes back as EBADF. Some systems report
    // a lock held by another open as EACCES.
    {EACCES,       {kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kDenied,   kAccess}},
    {EPERM,        {kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    {EISDIR,       {kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    {EBADF,        {kNotFound, kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    // Sharing and lock conflicts, and a write-protected medium.
    {ETXTBSY,      {kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied}},
    {EBUSY,        {kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied}},
    // EAGAIN is also EWOULDBLOCK.
    {EAGAIN,       {kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied}},
    {EDEADLK,      {kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied}},
    {EROFS,        {kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied,   kDenied}},
    // No locks to be had on this file system: the file cannot be shared
    // safely, so it is refused, at the existence test too.
    {ENOLCK,       {kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    // No room: for a directory entry at creation, for data at a write or
    // when written data is synchronised.
    {ENOSPC,       {kNotFound, kAccess,   kTooMany,  kFull,     kAccess,   kAccess,   kFull}},
    {EDQUOT,       {kNotFound, kAccess,   kTooMany,  kFull,     kAccess,   kAccess,   kFull}},
    {EMLINK,       {kNotFound, kAccess,   kTooMany,  kAccess,   kAccess,   kAccess,   kAccess}},
    {EFBIG,        {kNotFound, kAccess,   kAccess,   kFull,     kAccess,   kAccess,   kFull}},
    // The write position is refused.
    {EINVAL,       {kBadName,  kBadName,  kBadName,  kRecordNo, kAccess,   kAccess,   kAccess}},
    {ESPIPE,       {kNotFound, kAccess,   kAccess,   kRecordNo, kAccess,   kAccess,   kAccess}},
    // Too many open files: any other refusal.
    {EMFILE,       {kNotFound, kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    {ENFILE,       {kNotFound, kAccess,   kAccess,   kAccess,   kAccess,   kAccess,   kAccess}},
    // Device-level faults.
    {ENXIO,        {kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice}},
    {ENODEV,       {kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice}},
    {ENOMEDIUM,    {kNotReady, kNotReady, kNotReady, kNotReady, kNotReady, kNotReady, kNotReady}},
    {EMEDIUMTYPE,  {kMedia,    kMedia,    kMedia,    kMedia,    kMedia,    kMedia,    kMedia}},
    {ETIMEDOUT,    {kTimeout,  kTimeout,  kTimeout,  kTimeout,  kTimeout,  kTimeout,  kTimeout}},
    {EIO,          {kIoError,  kIoError,  kIoError,  kIoError,  kIoError,  kIoError,  kIoError}},
    {ENOMEM,       {kMemory,   kMemory,   kMemory,   kMemory,   kMemory,   kMemory,   kMemory}},
};

static_assert(EAGAIN == EWOULDBLOCK, "one row serves both");

}  // namespace

FailureCode failureFromErrno(FileOperation operation, int error) {
  const auto column = static_cast<std::size_t>(operation);
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.error == error) return row.failure[column];
  }
  return kOtherRefusal[column];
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
