#include "gdal/segdb_failure_text.h"

#include <cpl_string.h>

#include "base/failure_table.h"

namespace talvik {

std::string failureTextWithNumber(FailureCode failed) {
  const auto text = lookUpMessage(failed.number(), failed.messageClass());
  return CPLSPrintf("%s (failure %d)", text ? std::string(*text).c_str() : "failure",
                    failed.number());
}

}  // namespace talvik
