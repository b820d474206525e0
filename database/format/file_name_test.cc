/*
 * Runs tables of names through the functions that build names and through checkFileName, and
 * compares the exact results. A table row is one case, and its name is streamed into the failure
 * message to tell the rows apart. Where a rule has a limit, rows stand on both sides of it, such
 * as eight and nine letters in the base part or 129 and 130 characters in the path.
 */
#include "database/format/file_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace talvik {
namespace {

struct NameCase {
  const char* name;
  const char* extension;
  const char* fileName;
};

TEST(DatabaseFileName, UpperCasesLettersOfTheLastComponentOnly) {
  // The escape \xe4 ends before the i, which is no hex digit, so the byte 0xE4 stands alone and
  // has to come back unchanged between upper-cased letters.
  const NameCase cases[] = {
      {"grid1", ".NDX", "GRID1.NDX"},
      {"Grid1", ".LSF", "GRID1.LSF"},
      {"dir/grid1", ".NDX", "dir/GRID1.NDX"},
      {"/tmp/Data/gr-1_x", ".LSF", "/tmp/Data/GR-1_X.LSF"},
      {"gr\xe4id", ".NDX", "GR\xe4ID.NDX"},  // only a-z change
      {"", ".NDX", ".NDX"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(databaseFileName(c.name, c.extension), c.fileName) << c.name;
  }
}

// The order within the vectors counts: the lower-case extension comes before the upper-case one. A
// name that already has the index extension gives itself alone, and "a.b" keeps its ending, which
// is neither of the two extensions.
TEST(DatabaseFileName, TypedIndexNames) {
  const struct {
    const char* name;
    std::vector<std::string> indexes;
  } cases[] = {
      {"coast", {"coast.ndx", "coast.NDX"}},
      {"coast.ndx", {"coast.ndx"}},
      {"coast.NDX", {"coast.NDX"}},
      {"Coast.Ndx", {"Coast.Ndx"}},
      {"coast.LSF", {"coast.ndx", "coast.NDX"}},
      {"Maps.d/coast", {"Maps.d/coast.ndx", "Maps.d/coast.NDX"}},
      {"a.b", {"a.b.ndx", "a.b.NDX"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> indexes = typedIndexFileNames(c.name);
    EXPECT_EQ(indexes, c.indexes) << c.name;
    // Whatever was typed, a candidate has to be recognised as an index file name.
    for (const std::string& index : indexes) EXPECT_TRUE(hasIndexExtension(index)) << index;
  }
  EXPECT_FALSE(hasIndexExtension("coast.lsf"));
  // Three characters are fewer than the extension has, so the length test in hasIndexExtension
  // answers before substr is reached.
  EXPECT_FALSE(hasIndexExtension("ndx"));
}

struct CheckCase {
  // A std::string, since one case starts with a NUL byte, where a const char* would end.
  std::string fileName;
  FailureCode expected;
};

TEST(CheckFileName, AppliesTheNameRules) {
  // With 120 characters of directory, "/ABC.NDX" adds 8 and makes 128. The base part stays within
  // 8 letters, so only the path limit can refuse the longest row.
  const std::string longDirectory(120, 'd');
  const CheckCase cases[] = {
      {"GRID1.NDX", kNoFailure},
      {"ABCDEFGH.NDX", kNoFailure},
      {"A.NDX", kNoFailure},
      {"GRID1", kNoFailure},
      {"dir/GRID1.NDX", kNoFailure},
      {"/tmp/x/GRID1.NDX", kNoFailure},
      {"../GRID1.NDX", kNoFailure},
      {"./a.b/GRID1.NDX", kNoFailure},  // dots in directories are not counted
      {"long.directory.name/GRID1.NDX", kNoFailure},
      {"a+b/GRID1.NDX", kNoFailure},  // characters are checked in the last component
      {"G-1_~!#$.NDX", kNoFailure},
      {"", failures::kBadFileNameOrNumber},
      {"ABCDEFGHI.NDX", failures::kBadFileName},  // nine letters
      {"ABCDEFGHI", failures::kBadFileName},
      {"dir/ABCDEFGHI.NDX", failures::kBadFileName},
      {"A.B.NDX", failures::kBadFileName},  // a name holding a dot
      {"A..NDX", failures::kBadFileName},
      {"..NDX", failures::kBadFileName},  // the name "."
      {"...NDX", failures::kBadFileName},  // the name ".."
      {".NDX", failures::kBadFileName},  // no base part
      {"dir/.NDX", failures::kBadFileName},  // a name ending in '/'
      {"dir/", failures::kBadFileName},  // empty last component
      {"A*.NDX", failures::kBadFileName},
      {"A?.NDX", failures::kBadFileName},
      {"A\".NDX", failures::kBadFileName},
      {"A|.NDX", failures::kBadFileName},
      {"A+.NDX", failures::kBadFileName},
      {"A,.NDX", failures::kBadFileName},
      {"C:GRID1.NDX", failures::kBadFileName},  // no drive letters here
      {"A;.NDX", failures::kBadFileName},
      {"A<.NDX", failures::kBadFileName},
      {"A=.NDX", failures::kBadFileName},
      {"A>.NDX", failures::kBadFileName},
      {"A[.NDX", failures::kBadFileName},
      {"A].NDX", failures::kBadFileName},
      {"A B.NDX", kNoFailure},  // a blank is an ordinary character
      {std::string("A\tB.NDX"), failures::kBadFileName},
      {std::string("A\x1f.NDX"), failures::kBadFileName},
      {std::string(1, '\0') + ".NDX", failures::kBadFileName},
      // The path limit of 129 characters counts the name as typed.
      {longDirectory + "/ABC.NDX", kNoFailure},          // 128
      {longDirectory + "/ABCD.NDX", kNoFailure},         // 129
      {longDirectory + "/ABCDE.NDX", failures::kBadFileName},  // 130
  };
  for (const CheckCase& c : cases) {
    // The quotes make the empty name and blanks visible in a failure message.
    EXPECT_EQ(checkFileName(c.fileName), c.expected) << '"' << c.fileName << '"';
  }
}

}  // namespace
}  // namespace talvik
