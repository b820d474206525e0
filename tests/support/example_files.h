// The two files of the example data base as bytes, and byte edits of them,
// for the tests of the reader, the checker and talvik-db.
#ifndef TALVIK_TESTS_SUPPORT_EXAMPLE_FILES_H_
#define TALVIK_TESTS_SUPPORT_EXAMPLE_FILES_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/format/mbf.h"
#include "tests/support/example_data_base.h"

namespace talvik::test_support {

using Bytes = std::vector<std::uint8_t>;

// Stores an MBF single or double at a byte offset.
// REQUIRES: the value is storable; the bytes fit.
inline void putSingle(Bytes& file, std::size_t offset, float value) {
  MbfSingle bytes;
  if (toMbfSingle(value, bytes).failed()) std::abort();
  std::memcpy(&file.at(offset + 3) - 3, bytes.data(), bytes.size());
}
inline void putDouble(Bytes& file, std::size_t offset, double value) {
  MbfDouble bytes;
  if (toMbfDouble(value, bytes).failed()) std::abort();
  std::memcpy(&file.at(offset + 7) - 7, bytes.data(), bytes.size());
}

inline Bytes exampleIndex() { return example::indexFile(); }

// The whole coordinate file: the title GRID1, the corners and the points.
inline Bytes exampleCoordinates() {
  Bytes bytes(example::kCoordinateFileLength, 0);
  std::memcpy(bytes.data(), "GRID1           ", 16);
  std::size_t at = 16;
  for (const auto& [lat, lon] : example::coordinateArcSeconds()) {
    putDouble(bytes, at, lat / 3600.0);
    putDouble(bytes, at + 8, lon / 3600.0);
    at += 16;
  }
  return bytes;
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_EXAMPLE_FILES_H_
