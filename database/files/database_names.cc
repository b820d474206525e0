/*
 * Finds the two files of a data base by trying spellings of the extension and asking the file
 * layer which are there. databaseNamesFor settles on an index file and leaves its coordinate file
 * to databaseNamesOf; otherOwnerOf goes the other way, from a coordinate file to the index files
 * that might read it, and asks databaseNamesOf about each candidate. No result is kept, so an
 * answer holds only for the files present during the call.
 */
#include "database/files/database_names.h"

#include <cerrno>
#include <vector>

#include "database/format/file_name.h"

namespace talvik {
namespace {

// The extension's letters mapped one by one, each keeping its case.
std::string respelled(std::string_view path, std::string_view from, std::string_view to) {
  std::string name(path);
  // The path must have at least three characters, or this subtraction wraps around.
  const std::size_t start = name.size() - 3;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = name[start + i];
    const bool lower = c >= 'a' && c <= 'z';
    const char upper = lower ? static_cast<char>(c - 'a' + 'A') : c;
    // From NDX to LSF, "Ndx" becomes "Lsf": d matches as D and is written back as s. A letter that
    // does not match stays as it is.
    if (upper == from[i]) {
      name[start + i] = lower ? static_cast<char>(to[i] - 'A' + 'a') : to[i];
    }
  }
  return name;
}

bool hasCoordinateExtension(std::string_view path) {
  // A name that loses four characters had one of the two extensions, and the second test rules out
  // the index one.
  return withoutDatabaseExtension(path).size() + 4 == path.size() && !hasIndexExtension(path);
}

// The coordinate files an index file may read, its own spelling first.
std::vector<std::string> coordinateSpellings(std::string_view indexPath) {
  const std::string base(indexPath.substr(0, indexPath.size() - 3));
  std::vector<std::string> names{ownCoordinateName(indexPath)};
  for (std::string other : {base + "LSF", base + "lsf"}) {
    // Comparing with the front is enough to avoid duplicates, since the two fixed spellings
    // differ: coast.ndx gives two names, Coast.Ndx three.
    if (other != names.front()) names.push_back(std::move(other));
  }
  return names;
}

// The index files that may read the coordinate file `coordinatePath`.
std::vector<std::string> indexSpellings(std::string_view coordinatePath) {
  const std::string base(coordinatePath.substr(0, coordinatePath.size() - 3));
  std::vector<std::string> names{respelled(coordinatePath, "LSF", "NDX")};
  for (std::string other : {base + "NDX", base + "ndx"}) {
    if (other != names.front()) names.push_back(std::move(other));
  }
  return names;
}

}  // namespace

DatabaseNames talvikNames(std::string_view name) {
  return {databaseFileName(name, ".NDX"), databaseFileName(name, ".LSF")};
}

DatabaseNames databaseNamesFor(ReadableFiles& files, std::string_view name) {
  const DatabaseNames talvik = talvikNames(withoutDatabaseExtension(name));
  const bool withExtension = hasIndexExtension(name);
  // A name equal to talvik's own is left to the next test, which saves looking it up twice.
  if (withExtension && name != talvik.index && isThere(files, std::string(name))) {
    return databaseNamesOf(files, name);
  }
  if (isThere(files, talvik.index)) return databaseNamesOf(files, talvik.index);
  // A name typed with an index extension is not tried in further spellings.
  if (withExtension) return talvik;
  for (const std::string& typed : typedIndexFileNames(name)) {
    if (typed != talvik.index && isThere(files, typed)) return databaseNamesOf(files, typed);
  }
  return talvik;
}

std::string ownCoordinateName(std::string_view indexPath) {
  return respelled(indexPath, "NDX", "LSF");
}

bool isThere(ReadableFiles& files, const std::string& path) {
  const OpenedReadable opened = files.openForReading(path);
  return opened.error != ENOENT && opened.error != ENOTDIR;
}

DatabaseNames databaseNamesOf(ReadableFiles& files, std::string_view indexPath) {
  const std::vector<std::string> spellings = coordinateSpellings(indexPath);
  DatabaseNames names{std::string(indexPath), spellings.front()};
  if (isThere(files, spellings.front())) return names;
  for (std::size_t i = 1; i < spellings.size(); ++i) {
    const std::string& other = spellings[i];
    if (!isThere(files, other)) continue;
    // Another index file's own coordinate file is that data base's.
    const std::string owner = respelled(other, "LSF", "NDX");
    // For coast.NDX without coast.LSF, the candidate coast.lsf is passed over when coast.ndx is
    // there.
    if (owner != indexPath && isThere(files, owner)) continue;
    names.coordinates = other;
    return names;
  }
  return names;
}

std::string otherOwnerOf(ReadableFiles& files, std::string_view indexPath,
                         std::string_view coordinatePath) {
  if (!hasCoordinateExtension(coordinatePath)) return {};
  for (const std::string& index : indexSpellings(coordinatePath)) {
    if (index == indexPath || !isThere(files, index)) continue;
    // Being there does not make an index file the owner: coast.ndx beside both coast.lsf and
    // coast.LSF reads the first, so it does not hold coast.LSF.
    if (databaseNamesOf(files, index).coordinates == coordinatePath) return index;
  }
  return {};
}

}  // namespace talvik
