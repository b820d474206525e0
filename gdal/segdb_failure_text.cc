/*
 * Words a failure for the driver's messages: refusalText turns an errno value into a code and adds
 * the system's text, while openFailureText tests the files' locks before settling for the numbered
 * text.
 */
#include "gdal/segdb_failure_text.h"

#include <cpl_string.h>

#include <cerrno>

#include "base/failure_table.h"

namespace talvik {
namespace {

// A file that cannot be opened, or a lock test with another result than EWOULDBLOCK, counts as not
// locked.
bool lockedByAnother(FileSystem& files, const std::string& path) {
  const OpenedWritable opened = files.open(path, OpenAccess::kReadOnly);
  if (opened.error != 0) return false;
  const int tested = opened.file->testLock();
  return tested == EWOULDBLOCK;
}

}  // namespace

std::string failureTextWithNumber(FailureCode failed) {
  const auto text = lookUpMessage(failed.number(), failed.messageClass());
  // CPLSPrintf reuses its buffers, so the text is copied into the returned string at once.
  return CPLSPrintf("%s (failure %d)", text ? std::string(*text).c_str() : "failure",
                    failed.number());
}

std::string refusalText(FileOperation operation, int error) {
  return failureTextWithNumber(failureFromErrno(operation, error)) + ": " + VSIStrerror(error);
}

std::string openFailureText(FailureCode failed, FileSystem& files, const std::string& indexPath,
                            const std::string& coordinatePath) {
  if (failed == failures::kPermissionDenied &&
      (lockedByAnother(files, indexPath) || lockedByAnother(files, coordinatePath))) {
    return "another program is writing the data base (talvik, or GIS software through this "
           "driver)";
  }
  return failureTextWithNumber(failed);
}

}  // namespace talvik
