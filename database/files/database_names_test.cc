#include "database/files/database_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {


TEST(DatabaseNamesTest, TheCoordinateFileKeepsTheIndexFilesSpelling) {
  EXPECT_EQ(ownCoordinateName("coast.ndx"), "coast.lsf");
  EXPECT_EQ(ownCoordinateName("dir/COAST.NDX"), "dir/COAST.LSF");
  EXPECT_EQ(ownCoordinateName("Coast.Ndx"), "Coast.Lsf");
  EXPECT_EQ(talvikNames("grid1").index, "GRID1.NDX");
  EXPECT_EQ(talvikNames("maps/grid1").coordinates, "maps/GRID1.LSF");
}

// Which coordinate file each index file reads, among the files there.
TEST(DatabaseNamesTest, AnIndexFileNeverReadsAnotherDataBasesCoordinateFile) {
  struct Case {
    std::vector<std::string> there;
    std::string index;
    std::string coordinates;  // what it reads
    std::string owner;        // who else reads it
  };
  const std::vector<Case> cases = {
      {{"coast.ndx", "coast.lsf"}, "coast.ndx", "coast.lsf", ""},
      // The own spelling first, the other when it is alone.
      {{"coast.ndx", "coast.lsf", "coast.LSF"}, "coast.ndx", "coast.lsf", ""},
      {{"coast.ndx", "coast.LSF"}, "coast.ndx", "coast.LSF", ""},
      // coast.lsf is coast.ndx's: coast.NDX reads its own, or none.
      {{"coast.ndx", "coast.lsf", "coast.NDX", "coast.LSF"}, "coast.NDX", "coast.LSF", ""},
      {{"coast.ndx", "coast.lsf", "coast.NDX"}, "coast.NDX", "coast.LSF", ""},
      // coast.LSF is what coast.ndx reads: a creation of coast.NDX must not
      // take it.
      {{"coast.ndx", "coast.LSF"}, "coast.NDX", "coast.LSF", "coast.ndx"},
      // An orphan of another spelling goes with the one index file there.
      {{"coast.NDX", "coast.lsf"}, "coast.NDX", "coast.lsf", ""},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    for (const std::string& path : c.there) files.addFile(path, {1});
    const DatabaseNames names = databaseNamesOf(files, c.index);
    EXPECT_EQ(names.index, c.index);
    EXPECT_EQ(names.coordinates, c.coordinates) << c.index << " among " << c.there.size();
    EXPECT_EQ(otherOwnerOf(files, c.index, ownCoordinateName(c.index)), c.owner) << c.index;
  }
}

}  // namespace
}  // namespace talvik
