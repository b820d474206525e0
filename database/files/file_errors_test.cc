/*
 * Checks how an errno and the refused operation together give a failure number, and which errnos
 * let an open go on to a narrower access. One table crosses its errnos with five operations; a
 * second lists single pairs, mainly for the lock and the sync, which have no column in the first.
 * Both hold plain numbers, which failure() turns into what failureFromErrno returns. The tests
 * share no state and touch no files.
 */
#include "database/files/file_errors.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace talvik {
namespace {

struct ErrnoCase {
  int error;
  // Printed when an expectation fails, since the bare number differs between platforms.
  const char* name;
  // Failure numbers at the existence test, open, create, write, close.
  int exist, open, create, write, close;
};

TEST(FailureFromErrno, MapsEveryOperation) {
  // The operation matters as much as the errno: ENOSPC gives 53 at the existence test, 75 at an
  // open, 67 at a creation, 61 at a write and 75 at a close. The rows marked "no row" pin the
  // fallback, 53 at the existence test and 75 elsewhere.
  const ErrnoCase cases[] = {
      {ENOENT, "ENOENT", 53, 75, 76, 75, 75},
      {ENOTDIR, "ENOTDIR", 76, 76, 76, 75, 75},
      {ELOOP, "ELOOP", 76, 75, 75, 75, 75},
      {ENAMETOOLONG, "ENAMETOOLONG", 64, 64, 64, 75, 75},
      {EACCES, "EACCES", 75, 75, 75, 75, 75},
      {EPERM, "EPERM", 75, 75, 75, 75, 75},
      {EISDIR, "EISDIR", 75, 75, 75, 75, 75},
      {EBADF, "EBADF", 53, 75, 75, 75, 75},
      {ETXTBSY, "ETXTBSY", 70, 70, 70, 70, 70},
      {EBUSY, "EBUSY", 70, 70, 70, 70, 70},
      {EWOULDBLOCK, "EWOULDBLOCK", 70, 70, 70, 70, 70},
      {EROFS, "EROFS", 70, 70, 70, 70, 70},
      {ENOSPC, "ENOSPC", 53, 75, 67, 61, 75},
      {EDQUOT, "EDQUOT", 53, 75, 67, 61, 75},
      {EMLINK, "EMLINK", 53, 75, 67, 75, 75},
      {EFBIG, "EFBIG", 53, 75, 75, 61, 75},
      {EINVAL, "EINVAL", 64, 64, 64, 63, 75},
      {ESPIPE, "ESPIPE", 53, 75, 75, 63, 75},
      {EMFILE, "EMFILE", 53, 75, 75, 75, 75},
      {ENFILE, "ENFILE", 53, 75, 75, 75, 75},
      {ENXIO, "ENXIO", 68, 68, 68, 68, 68},
      {ENODEV, "ENODEV", 68, 68, 68, 68, 68},
      {ENOMEDIUM, "ENOMEDIUM", 71, 71, 71, 71, 71},
      {EMEDIUMTYPE, "EMEDIUMTYPE", 72, 72, 72, 72, 72},
      {EIO, "EIO", 57, 57, 57, 57, 57},
      {ENOMEM, "ENOMEM", 7, 7, 7, 7, 7},
      {EOVERFLOW, "EOVERFLOW (no row)", 53, 75, 75, 75, 75},
      {EFAULT, "EFAULT (no row)", 53, 75, 75, 75, 75},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(failureFromErrno(FileOperation::kExistenceTest, c.error), failure(c.exist)) << c.name;
    EXPECT_EQ(failureFromErrno(FileOperation::kOpen, c.error), failure(c.open)) << c.name;
    EXPECT_EQ(failureFromErrno(FileOperation::kCreate, c.error), failure(c.create)) << c.name;
    EXPECT_EQ(failureFromErrno(FileOperation::kWrite, c.error), failure(c.write)) << c.name;
    EXPECT_EQ(failureFromErrno(FileOperation::kClose, c.error), failure(c.close)) << c.name;
  }
}

// The writer's lock, its synchronisation of written data, and the refusals
// that only these operations and the exclusive creation meet.
TEST(FailureFromErrno, LockSyncAndExclusiveCreation) {
  const struct {
    FileOperation operation;
    int error;
    int expected;
  } cases[] = {
      {FileOperation::kLock, EWOULDBLOCK, 70},  // another run holds the data base
      {FileOperation::kLock, EACCES, 70},       // the same, as some systems say it
      {FileOperation::kLock, ENOLCK, 75},
      {FileOperation::kExistenceTest, EWOULDBLOCK, 70},
      {FileOperation::kExistenceTest, ENOLCK, 75},
      {FileOperation::kSync, ENOSPC, 61},
      {FileOperation::kSync, EDQUOT, 61},
      {FileOperation::kSync, EIO, 57},
      {FileOperation::kSync, EROFS, 70},
      {FileOperation::kSync, EINVAL, 75},
      {FileOperation::kSync, EOVERFLOW, 75},    // no row
      {FileOperation::kCreate, EEXIST, 75},     // a link in place of the new file
      {FileOperation::kExistenceTest, EEXIST, 53},
  };
  for (const auto& c : cases) {
    // A scoped enum has no stream output of its own, so a failing case shows the operation by its
    // position in FileOperation: 5 is kLock, 6 is kSync.
    EXPECT_EQ(failureFromErrno(c.operation, c.error), failure(c.expected))
        << static_cast<int>(c.operation) << " " << c.error;
  }
}

TEST(IsAccessDenial, NamesTheRefusalsThatTryNarrowerAccess) {
  for (int error : {EACCES, EPERM, ETXTBSY, EBUSY, EAGAIN}) EXPECT_TRUE(isAccessDenial(error));
  // EROFS is here although it maps to 70 just as EBUSY does: the failure number alone cannot
  // decide whether to try again. Zero, which failureFromErrno does not accept, is simply no
  // denial.
  for (int error : {0, ENOENT, ENOTDIR, EROFS, EMFILE, EIO, ENOSPC}) {
    EXPECT_FALSE(isAccessDenial(error)) << error;
  }
}

}  // namespace
}  // namespace talvik
