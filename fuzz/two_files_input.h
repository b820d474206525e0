// The input layout of the data base fuzz targets: bytes 0-1 give the length
// of the index file (little-endian, cut to what is there); the index file
// follows, then the coordinate file.
#ifndef TALVIK_FUZZ_TWO_FILES_INPUT_H_
#define TALVIK_FUZZ_TWO_FILES_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/memory_readable_files.h"

namespace talvik::fuzz {

// Stores the two files of `data` as F.NDX and F.LSF in `files`.
// REQUIRES: size >= 2.
inline void putTwoFiles(const std::uint8_t* data, std::size_t size,
                        test_support::MemoryReadableFiles& files) {
  const std::size_t indexLength = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  files.add("F.NDX", std::vector<std::uint8_t>(data + 2, data + 2 + indexLength));
  files.add("F.LSF", std::vector<std::uint8_t>(data + 2 + indexLength, data + size));
}

}  // namespace talvik::fuzz

#endif  // TALVIK_FUZZ_TWO_FILES_INPUT_H_
