#include "console/fatal_report.h"

#include "console/failure_table.h"

namespace talvik {

std::string failureText(FailureCode code) {
  const auto text = lookUpMessage(code.number(), code.messageClass());
  return std::string(text ? *text : *lookUpMessage(255, MessageClass::kFailure));
}

}  // namespace talvik
