// Fuzz target: data base names turned into file names, and the name rules.
//
// Byte 0 chooses the extension (".NDX", ".LSF" or none); the rest is the
// name as the operator typed it, any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii_case.h"
#include "console/console.h"
#include "database/format/file_name.h"
#include "fuzz/fuzz_check.h"

namespace talvik {
namespace {

using fuzz::require;

constexpr std::size_t kPathLimit = 129;
constexpr std::string_view kRefused = "*?\"|+,:;<=>[]";

std::size_t lastComponentStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Only the letters a-z of the last component change, into capitals.
void checkFileNameOf(std::string_view name, std::string_view extension) {
  const std::string fileName = databaseFileName(name, extension);
  const std::string typed = std::string(name) + std::string(extension);
  require(fileName.size() == typed.size());
  const std::size_t last = lastComponentStart(typed);
  require(fileName.compare(0, last, typed, 0, last) == 0);
  require(fileName.substr(last) == upperCase(typed.substr(last)));
  require(databaseFileName(fileName, "") == fileName);
}

void checkRules(std::string_view fileName) {
  const FailureCode result = checkFileName(fileName);
  if (fileName.empty()) {
    require(result == failures::kBadFileNameOrNumber);
    return;
  }
  require(result == kNoFailure || result == failures::kBadFileName);
  // Capitals and small letters obey the same rules.
  require(checkFileName(upperCase(fileName)) == result);
  if (result.failed()) return;
  require(fileName.size() <= kPathLimit);
  const std::string_view last = fileName.substr(lastComponentStart(fileName));
  const std::size_t dot = last.find('.');
  const std::size_t base = dot == std::string_view::npos ? last.size() : dot;
  require(base >= 1 && base <= 8);
  require(dot == std::string_view::npos || last.find('.', dot + 1) == std::string_view::npos);
  for (const char ch : last) {
    require(static_cast<unsigned char>(ch) >= 32 && kRefused.find(ch) == std::string_view::npos);
  }
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size == 0) return 0;
  constexpr std::string_view kExtensions[] = {".NDX", ".LSF", ""};
  const std::string_view extension = kExtensions[data[0] % 3];
  const std::string_view name = fuzz::textOf(data + 1, size - 1);
  checkFileNameOf(name, extension);
  checkRules(name);
  const std::string index = databaseFileName(name, ".NDX");
  const std::string coordinates = databaseFileName(name, ".LSF");
  checkRules(index);
  checkRules(coordinates);
  // The two files of a data base pass or fail the rules together.
  require(checkFileName(index) == checkFileName(coordinates));
  return 0;
}
