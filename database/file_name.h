// File names of data base files, and the name rules checked before any open.
#ifndef TALVIK_DATABASE_FILE_NAME_H_
#define TALVIK_DATABASE_FILE_NAME_H_

#include <string>
#include <string_view>

#include "base/failure_code.h"

namespace talvik {

// The name of one file of a data base: the data base name followed by the
// extension (".NDX" or ".LSF"), with the letters a-z of the last path
// component upper-cased. Directories are kept exactly as typed.
std::string databaseFileName(std::string_view name, std::string_view extension);

// The name rules applied to a file name before it is opened: 52 for an empty
// name, 64 for a refused character, a last component with a base part of more
// than 8 characters or two dots, or a name longer than the path limit.
FailureCode checkFileName(std::string_view fileName);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_NAME_H_
