// The one table that turns the platform's refusals (errno values) into
// failure numbers, by the operation that was refused.
#ifndef TALVIK_DATABASE_FILE_ERRORS_H_
#define TALVIK_DATABASE_FILE_ERRORS_H_

#include "console/failure_code.h"

namespace talvik {

enum class FileOperation {
  kExistenceTest,  // read-only open of an index file to see whether it exists
  kOpen,           // data base open (read-write, write-only, read-only)
  kCreate,         // creation of a data base file that does not exist
  kWrite,          // positioned record write
  kClose,          // closing a data base file
};

// REQUIRES: error != 0.
FailureCode failureFromErrno(FileOperation operation, int error);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_ERRORS_H_
