// Test support: the bytes of the data base GRID1 as the graticule generator
// writes it over in-memory files.
#ifndef TALVIK_TESTS_SUPPORT_GENERATED_BYTES_H_
#define TALVIK_TESTS_SUPPORT_GENERATED_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "database/segments/segment_writer.h"
#include "grid/graticule.h"
#include "grid/grid_spec.h"
#include "tests/support/memory_file_system.h"

namespace talvik::test_support {

struct DatabaseBytes {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> coordinates;
};

// The generator's data base GRID1 for each grid in turn, over the same files
// (a later, smaller run leaves the stale tail of an earlier one);
// `beforeLast`, when given, gets the files just before the last run.
inline DatabaseBytes generated(std::initializer_list<GridSpec> specs,
                               const std::function<void(MemoryFileSystem&)>& beforeLast = {}) {
  MemoryFileSystem files;
  std::size_t run = 0;
  for (const GridSpec& spec : specs) {
    if (++run == specs.size() && beforeLast) beforeLast(files);
    SegmentWriter database(files);
    generateGraticule(database, "GRID1", spec);
    database.closeDatabase();
  }
  return {files.contents("GRID1.NDX"), files.contents("GRID1.LSF")};
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_GENERATED_BYTES_H_
