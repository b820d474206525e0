// Test support: the table of data bases made by the graticule generator that
// the driver's tests read.
#ifndef TALVIK_TESTS_SUPPORT_GENERATED_DATABASE_H_
#define TALVIK_TESTS_SUPPORT_GENERATED_DATABASE_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/example_files.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/test_grids.h"

namespace talvik::test_support {

// Every sample grid; a stale tail behind the example written over a wider
// grid; and the example with a code and aux values (set in the entries
// afterwards) that decimal fractions do not hold exactly.
inline std::vector<std::pair<std::string, DatabaseBytes>> sampleDatabases() {
  std::vector<std::pair<std::string, DatabaseBytes>> cases;
  for (const SampleGrid& grid : sampleGrids()) {
    cases.emplace_back(grid.label, generated({grid.spec}));
  }
  GridSpec wide = workedExample();
  wide.east = -arcMinutes(103);
  cases.emplace_back("stale tail", generated({wide, workedExample()}));
  GridSpec coded = workedExample();
  coded.segmentCode = -0.1F;
  DatabaseBytes odd = generated({coded});
  for (std::size_t segment = 1; segment <= 12; ++segment) {
    putSingle(odd.index, 20 * segment + 12, 0.3F * static_cast<float>(segment));
    putSingle(odd.index, 20 * segment + 16, -1.0e30F / static_cast<float>(segment));
  }
  cases.emplace_back("code -0.1, aux values", odd);
  return cases;
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_GENERATED_DATABASE_H_
