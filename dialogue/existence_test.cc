#include "dialogue/existence_test.h"

#include <string>

#include "database/file_errors.h"
#include "database/file_name.h"

namespace talvik {

FailureCode testIndexFile(FileSystem& files, std::string_view name) {
  const std::string fileName = databaseFileName(name, ".NDX");
  if (const FailureCode refused = checkFileName(fileName); refused.failed()) return refused;
  const OpenResult opened = files.open(fileName, OpenAccess::kReadOnly);
  if (opened.error != 0) return failureFromErrno(FileOperation::kExistenceTest, opened.error);
  // Only the open tells; a refused close changes nothing about that.
  files.close(opened.handle);
  return kNoFailure;
}

}  // namespace talvik
