/*
 * Makes the file names of a data base from a typed name, and judges a file name by rules on
 * length, characters and dots. databaseFileName and checkFileName both find the last path
 * component with lastComponentStart, so directories keep their letter case and may hold dots. The
 * functions that build names do not check what they return.
 */
#include "database/format/file_name.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace talvik {
namespace {

constexpr std::size_t kPathLimit = 129;
constexpr std::size_t kBaseLimit = 8;

std::size_t lastComponentStart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // A path ending in '/' gives path.size(), which substr accepts and turns into an empty
  // component.
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool isRefusedCharacter(char c) {
  // Without the cast, a byte such as 0xE4 is negative where char is signed and would be refused as
  // a control character.
  if (static_cast<unsigned char>(c) < 32) return true;
  constexpr std::string_view kRefused = "*?\"|+,:;<=>[]";
  return kRefused.find(c) != std::string_view::npos;
}

}  // namespace

std::string databaseFileName(std::string_view name, std::string_view extension) {
  std::string fileName(name);
  fileName += extension;
  for (std::size_t i = lastComponentStart(fileName); i < fileName.size(); ++i) {
    fileName[i] = upperCaseLetter(fileName[i]);
  }
  return fileName;
}

std::string_view withoutDatabaseExtension(std::string_view name) {
  // The subtraction below is unsigned and would wrap for fewer than four characters.
  if (name.size() < 4) return name;
  const std::string_view tail = name.substr(name.size() - 4);
  // At most one extension goes: "a.ndx.lsf" becomes "a.ndx".
  if (equalsUpperCased(tail, ".NDX") || equalsUpperCased(tail, ".LSF")) name.remove_suffix(4);
  return name;
}

std::vector<std::string> typedIndexFileNames(std::string_view name) {
  if (hasIndexExtension(name)) return {std::string(name)};
  const std::string base(withoutDatabaseExtension(name));
  return {base + ".ndx", base + ".NDX"};
}

bool hasIndexExtension(std::string_view path) {
  return path.size() >= 4 && equalsUpperCased(path.substr(path.size() - 4), ".NDX");
}

FailureCode checkFileName(std::string_view fileName) {
  if (fileName.empty()) return failures::kBadFileNameOrNumber;
  if (fileName.size() > kPathLimit) return failures::kBadFileName;
  const std::string_view last = fileName.substr(lastComponentStart(fileName));
  if (std::any_of(last.begin(), last.end(), isRefusedCharacter)) return failures::kBadFileName;
  const std::size_t dot = last.find('.');
  const std::size_t baseLength = dot == std::string_view::npos ? last.size() : dot;
  // A missing base part covers an empty last component and the names "."
  // and "..": they name a directory, not a file.
  if (baseLength == 0 || baseLength > kBaseLimit) return failures::kBadFileName;
  if (dot != std::string_view::npos && last.find('.', dot + 1) != std::string_view::npos) {
    return failures::kBadFileName;
  }
  return kNoFailure;
}

}  // namespace talvik
