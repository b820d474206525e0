// File names of data base files, and the name rules checked before any open.
#ifndef TALVIK_DATABASE_FILE_NAME_H_
#define TALVIK_DATABASE_FILE_NAME_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/failure_code.h"

namespace talvik {

// The name of one file of a data base: the data base name followed by the
// extension (".NDX" or ".LSF"), with the letters a-z of the last path
// component upper-cased. Directories are kept exactly as typed.
std::string databaseFileName(std::string_view name, std::string_view extension);

// A data base name without its extension ".NDX" or ".LSF" in any case.
std::string_view withoutDatabaseExtension(std::string_view name);

// The index file named as typed, the readers' second choice after
// databaseFileName(name, ".NDX"), for data bases written by tools that keep
// the letter case they were given, the likelier first: `name` itself when it
// ends in ".ndx" in any case; otherwise the name without an extension ".lsf"
// (any case) followed by ".ndx", then by ".NDX" ("coast" and "coast.lsf":
// coast.ndx, then coast.NDX).
std::vector<std::string> typedIndexFileNames(std::string_view name);

// A file name ending in ".ndx" in any letter case.
bool hasIndexExtension(std::string_view path);

// The name rules applied to a file name before it is opened: 52 for an empty
// name, 64 for a refused character, a last component with a base part of more
// than 8 characters or two dots, or a name longer than the path limit.
FailureCode checkFileName(std::string_view fileName);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_NAME_H_
