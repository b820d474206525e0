// The outcome of an operation on files: success, or a failure with its
// context (the failure number, the file it concerns, the platform's error
// number), so that the one place that reports it can say what happened
// without asking the files again.
#ifndef TALVIK_BASE_STATUS_H_
#define TALVIK_BASE_STATUS_H_

#include <string>
#include <utility>

#include "base/failure_code.h"

namespace talvik {

class Status {
 public:
  // Success.
  Status() = default;
  // A failure of `code` about `file` (empty when it concerns no one file),
  // with `error` the errno of the platform's refusal behind it (0 when there
  // was none: an overflow, a record limit, a changed data base).
  Status(FailureCode code, std::string file = {}, int error = 0)  // NOLINT: a code is a status
      : code_(code), file_(std::move(file)), error_(error) {}

  bool ok() const { return code_.ok(); }
  bool failed() const { return code_.failed(); }

  FailureCode code() const { return code_; }
  const std::string& file() const { return file_; }
  int error() const { return error_; }

 private:
  FailureCode code_;
  std::string file_;
  int error_ = 0;
};

// "Disk full (61)", then ", FILE" when a file is named and ": " and the
// platform's text of the error number when there is one.
std::string statusText(const Status& status);

}  // namespace talvik

#endif  // TALVIK_BASE_STATUS_H_
