/*
 * Joins a failure's table text, number, file and errno text into one string.
 */
#include "base/status.h"

#include <system_error>

#include "base/failure_table.h"

namespace talvik {

std::string statusText(const Status& status) {
  std::string text = failureText(status.code());
  // The number leaves out the class, so kBreakRequest and kTypeMismatch both print (13).
  text += " (" + std::to_string(status.code().number()) + ")";
  if (!status.file().empty()) text += ", " + status.file();
  if (status.error() != 0) text += ": " + std::generic_category().message(status.error());
  return text;
}

}  // namespace talvik
