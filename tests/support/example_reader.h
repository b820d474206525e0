// The example data base (or byte edits of it) in memory, opened by the
// data base reader, for the tests of what reads it.
#ifndef TALVIK_TESTS_SUPPORT_EXAMPLE_READER_H_
#define TALVIK_TESTS_SUPPORT_EXAMPLE_READER_H_

#include <memory>
#include <utility>

#include "database/format/records.h"
#include "database/segments/segment_reader.h"
#include "tests/support/example_files.h"
#include "tests/support/memory_readable_files.h"

namespace talvik::test_support {

struct ExampleFiles {
  MemoryReadableFiles files;
  explicit ExampleFiles(Bytes index = exampleIndex(), Bytes coordinates = exampleCoordinates()) {
    files.add("GRID1.NDX", std::move(index));
    files.add("GRID1.LSF", std::move(coordinates));
  }
  // REQUIRES: the files open (otherwise null).
  std::unique_ptr<SegmentReader> open() {
    std::unique_ptr<SegmentReader> reader;
    SegmentReader::openByName(files, "GRID1", reader);
    return reader;
  }
};

// Byte offset of `field` in index record `record` (from 1).
inline std::size_t indexField(std::size_t record, RecordField field) {
  return (record - 1) * kIndexRecordLength + field.offset;
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_EXAMPLE_READER_H_
