#include "dialogue/index_file_probe.h"

#include <string>

#include "database/files/file_errors.h"
#include "database/files/database_names.h"
#include "database/format/file_name.h"

namespace talvik {

FailureCode probeIndexFile(FileSystem& files, std::string_view name, LocaleCharset charset) {
  const std::string typed = talvikNames(name).index;
  if (const FailureCode refused = checkFileName(typed); refused.failed()) return refused;
  const OpenedWritable opened =
      files.open(talvikNames(systemTextOf(name, charset)).index, OpenAccess::kReadOnly);
  if (opened.error != 0) return failureFromErrno(FileOperation::kExistenceTest, opened.error);
  // A data base that another run is writing is refused like a shared file;
  // the test only looks at the lock and takes none.
  const int locked = opened.file->testLock();
  // Only the open and the lock tell; a refused close changes nothing about that.
  opened.file->close();
  return locked == 0 ? kNoFailure : failureFromErrno(FileOperation::kExistenceTest, locked);
}

}  // namespace talvik
