// Test support: the bytes of data bases made by the graticule generator.
#ifndef TALVIK_GDAL_GENERATED_DATABASE_H_
#define TALVIK_GDAL_GENERATED_DATABASE_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/memory_file_system.h"
#include "database/segment_database.h"
#include "grid/graticule.h"

namespace talvik::testing {

struct DatabaseBytes {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> coordinates;
};

// The generator's data base GRID1 for each spec in turn, over the same files
// (a later, smaller run leaves the stale tail of an earlier one).
inline DatabaseBytes generated(std::initializer_list<GridSpec> specs) {
  MemoryFileSystem files;
  for (const GridSpec& spec : specs) {
    SegmentDatabase database(files);
    generateGraticule(database, "GRID1", spec);
    database.closeDatabase();
  }
  return {files.contents("GRID1.NDX"), files.contents("GRID1.LSF")};
}

}  // namespace talvik::testing

#endif  // TALVIK_GDAL_GENERATED_DATABASE_H_
