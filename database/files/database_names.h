// Which two files form a data base: the one place that pairs an index file
// with its coordinate file, for the reader, the writers, the delete and the
// existence test.
//
// An index file reads the coordinate file of its own spelling (coast.ndx:
// coast.lsf; coast.NDX: coast.LSF; Coast.Ndx: Coast.Lsf) when that exists.
// Else it reads another spelling of .LSF/.lsf that exists, as tools that
// change the letter case of one file leave it, unless that file is the own
// coordinate file of another index file that exists: a data base never reads
// another's coordinate file, and deleting or creating one never touches
// another's. A file that cannot be looked at for another reason than its
// absence counts as there (its refusal is met when it is opened).
#ifndef TALVIK_DATABASE_FILES_DATABASE_NAMES_H_
#define TALVIK_DATABASE_FILES_DATABASE_NAMES_H_

#include <string>
#include <string_view>

#include "database/files/readable_file.h"

namespace talvik {

struct DatabaseNames {
  std::string index;
  std::string coordinates;
};

// talvik's names of the data base `name` as the operator typed it: NAME.NDX
// and NAME.LSF, the letters a-z of the last path component upper-cased
// (databaseFileName, file_name.h); an extension typed stays part of NAME.
DatabaseNames talvikNames(std::string_view name);

// The coordinate file name in the spelling of the index file `indexPath`:
// its extension's letters N, D, X become L, S, F in the same case.
// REQUIRES: hasIndexExtension(indexPath).
std::string ownCoordinateName(std::string_view indexPath);

// Whether `path` names something there (a file, or what cannot be looked at
// for another reason than ENOENT or ENOTDIR).
bool isThere(ReadableFiles& files, const std::string& path);

// The data base of the index file `indexPath`: it and the coordinate file it
// reads by the rules above; its own spelling when none is there (the name a
// creation makes).
// REQUIRES: hasIndexExtension(indexPath).
DatabaseNames databaseNamesOf(ReadableFiles& files, std::string_view indexPath);

// The data base that `name`, as given to talvik-db or a GIS program, names.
// A name with an index extension (coast.ndx, GRID1.NDX) names exactly that
// index file when it is there. Otherwise talvik's names of the name without
// an extension .NDX/.LSF (any case) come first ("grid1", "GRID1" and
// "grid1.ndx" name GRID1.NDX) when their index file is there; then an index
// file named as typed (typedIndexFileNames, file_name.h: "coast" names
// coast.ndx, else coast.NDX). Each index file with the coordinate file that
// databaseNamesOf gives it. When no index file is there, talvik's names (the
// ones a refusal names).
DatabaseNames databaseNamesFor(ReadableFiles& files, std::string_view name);

// The index file (other than `indexPath`) of another data base that reads
// `coordinatePath` as its coordinate file, when one is there; empty
// otherwise. A creation of `indexPath` must not take such a file.
std::string otherOwnerOf(ReadableFiles& files, std::string_view indexPath,
                         std::string_view coordinatePath);

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILES_DATABASE_NAMES_H_
