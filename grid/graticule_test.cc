#include "grid/graticule.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/decoded_database.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::Bytes;
using test_support::recordBytes;
using test_support::workedExample;

Bytes hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

const char kWorkedIndex[] =
    "00 00 40 84 00 00 20 83 00 00 26 87 00 00 00 00 00 00 00 00"
    " 00 00 40 83 00 00 60 83 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 00 84 00 00 10 84 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 20 84 00 00 30 84 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 40 84 00 00 50 84 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 60 84 00 00 70 84 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 00 85 00 00 08 85 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 10 85 00 00 60 85 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 68 85 00 00 1C 86 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 20 86 00 00 48 86 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 4C 86 00 00 74 86 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 78 86 00 00 10 87 00 00 20 83 00 00 00 00 00 00 00 00"
    " 00 00 12 87 00 00 26 87 00 00 20 83 00 00 00 00 00 00 00 00";

const char kProvisionalHeader[] = "00 00 00 00 00 00 20 83 00 00 20 83 00 00 00 00 00 00 00 00";

struct GeneratedFiles {
  FailureCode result;
  Bytes index;
  Bytes coordinates;
};

// Generates `spec` as GRID1 into an in-memory file system prepared by
// `setUp`, closes the data base and returns both files' bytes.
GeneratedFiles generate(const GridSpec& spec, const std::function<void(MemoryFileSystem&)>& setUp = {}) {
  MemoryFileSystem files;
  if (setUp) setUp(files);
  SegmentWriter database(files);
  GeneratedFiles run;
  run.result = generateGraticule(database, "GRID1", spec);
  database.closeDatabase();
  run.index = files.contents("GRID1.NDX");
  run.coordinates = files.contents("GRID1.LSF");
  return run;
}

TEST(GraticuleTest, WritesTheWorkedExampleByteForByte) {
  const GeneratedFiles run = generate(workedExample());
  ASSERT_EQ(run.result, kNoFailure);
  EXPECT_EQ(run.index, hex(kWorkedIndex));
  ASSERT_EQ(run.coordinates.size(), 1328U);
  struct Listed {
    std::size_t record;
    const char* bytes;
  };
  const Listed listed[] = {
      {1, "47 52 49 44 31 20 20 20 20 20 20 20 20 20 20 20"},
      {2, "00 00 00 00 00 00 24 86 00 00 00 00 00 00 D4 87"},
      {3, "00 00 00 00 00 00 20 86 00 00 00 00 00 00 D4 87"},
      {4, "00 00 00 00 00 00 20 86 00 00 00 00 00 00 D2 87"},
      {5, "00 00 00 00 00 00 24 86 00 00 00 00 00 00 D2 87"},
      {6, "00 00 00 00 00 00 20 86 00 00 00 00 00 00 D4 87"},
      {7, "00 00 00 00 00 00 22 86 00 00 00 00 00 00 D4 87"},
      {18, "00 00 00 00 00 00 20 86 00 00 00 00 00 00 D4 87"},
      {19, "00 00 00 00 00 00 20 86 68 66 66 66 66 E6 D3 87"},
      {28, "00 00 00 00 00 00 20 86 00 00 00 00 00 00 D3 87"},
      {83, "00 00 00 00 00 00 24 86 00 00 00 00 00 00 D2 87"},
  };
  for (const Listed& r : listed) {
    EXPECT_EQ(recordBytes(run.coordinates, r.record, 16), hex(r.bytes)) << "record " << r.record;
  }
}

// Coordinate records of the worked example holding the intersection
// 40.5N 105.5W: the top of segment 3, the bottom of segment 4, the last
// point of segment 9 and the first of segment 10.
TEST(GraticuleTest, SharedPointsAreBitIdentical) {
  const GeneratedFiles run = generate(workedExample());
  ASSERT_EQ(run.result, kNoFailure);
  const Bytes intersection = recordBytes(run.coordinates, 11, 16);
  EXPECT_EQ(intersection, hex("00 00 00 00 00 00 22 86 00 00 00 00 00 00 D3 87"));
  for (std::size_t record : {12U, 50U, 51U}) {
    EXPECT_EQ(recordBytes(run.coordinates, record, 16), intersection) << "record " << record;
  }
  // The south-west corner is the first point of segments 1 and 7.
  EXPECT_EQ(recordBytes(run.coordinates, 6, 16), recordBytes(run.coordinates, 3, 16));
  EXPECT_EQ(recordBytes(run.coordinates, 18, 16), recordBytes(run.coordinates, 3, 16));
}

// A run that stops early keeps the provisional header and every record
// stored before the failure, exactly as the complete run stores them.
TEST(GraticuleTest, StopsAtTheFirstWriterFailure) {
  struct Case {
    const char* label;
    std::function<void(MemoryFileSystem&)> setUp;
    GridSpec spec;
    FailureCode result;
    std::size_t indexRecords;
    std::size_t coordinateRecords;
  };
  GridSpec hugeCode = workedExample();
  hugeCode.segmentCode = 2E+38F;
  const Case cases[] = {
      {"coordinate file full at record 15",
       [](MemoryFileSystem& fs) { fs.limitWrites("GRID1.LSF", 14 * 16); }, workedExample(),
       failures::kDiskFull, 5, 14},
      {"index file full at record 4",
       [](MemoryFileSystem& fs) { fs.limitWrites("GRID1.NDX", 3 * 20); }, workedExample(),
       failures::kDiskFull, 3, 11},
      {"segment code of 2E+38", {}, hugeCode, failures::kOverflow, 1, 7},
      {"coordinate write refused",
       [](MemoryFileSystem& fs) { fs.refuseWrite("GRID1.LSF", EIO); }, workedExample(),
       failures::kDeviceIoError, 1, 0},
  };
  const GeneratedFiles complete = generate(workedExample());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const GeneratedFiles run = generate(c.spec, c.setUp);
    EXPECT_EQ(run.result, c.result);
    ASSERT_EQ(run.index.size(), c.indexRecords * 20);
    ASSERT_EQ(run.coordinates.size(), c.coordinateRecords * 16);
    EXPECT_EQ(recordBytes(run.index, 1, 20), hex(kProvisionalHeader));
    EXPECT_TRUE(std::equal(run.index.begin() + 20, run.index.end(), complete.index.begin() + 20));
    EXPECT_TRUE(std::equal(run.coordinates.begin(), run.coordinates.end(),
                           complete.coordinates.begin()));
  }
}

// The file calls of a run, each maximal run of more than six record writes
// (more than a header set) shown as one line.
std::vector<std::string> orderOfCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> order;
  for (std::size_t i = 0; i < calls.size();) {
    std::size_t end = i;
    while (end < calls.size() && calls[end].starts_with("write ")) ++end;
    if (end - i > 6) {
      order.push_back(std::to_string(end - i) + " writes");
      i = end;
    } else {
      order.push_back(calls[i++]);
    }
  }
  return order;
}

const std::vector<std::string> kHeaderWrites = {
    "write GRID1.NDX @0",  "write GRID1.LSF @0",  "write GRID1.LSF @16",
    "write GRID1.LSF @32", "write GRID1.LSF @48", "write GRID1.LSF @64"};

// Every record is on the medium before the final header is written, and the
// provisional header before any record is: after a power cut the header
// never counts a record that is not there. A run that created the files
// synchronises their directory last.
TEST(GraticuleTest, OrdersTheWritesForAPowerCut) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "written over" : "created");
    MemoryFileSystem files;
    if (existed) {
      files.addFile("GRID1.NDX", Bytes(400, 0xEE));
      files.addFile("GRID1.LSF", Bytes(2000, 0xDD));
    }
    SegmentWriter database(files);
    ASSERT_EQ(generateGraticule(database, "GRID1", workedExample()), kNoFailure);
    std::vector<std::string> expected = {"lock GRID1.NDX", "lock GRID1.LSF"};
    if (!existed) {
      expected = {"create GRID1.NDX", "lock GRID1.NDX", "create GRID1.LSF", "lock GRID1.LSF"};
    }
    const std::vector<std::string> syncs = {"sync GRID1.LSF", "sync GRID1.NDX"};
    expected.insert(expected.end(), kHeaderWrites.begin(), kHeaderWrites.end());
    expected.insert(expected.end(), syncs.begin(), syncs.end());
    expected.push_back("90 writes");  // 78 points and 12 index entries
    expected.insert(expected.end(), syncs.begin(), syncs.end());
    // The commit: title and corners on the medium, then the index header.
    expected.insert(expected.end(), kHeaderWrites.begin() + 1, kHeaderWrites.end());
    expected.push_back("sync GRID1.LSF");
    expected.push_back(kHeaderWrites.front());
    expected.push_back("sync GRID1.NDX");
    if (!existed) expected.push_back("syncdir .");
    EXPECT_EQ(orderOfCalls(files.calls()), expected);
  }
}

// A synchronisation the system refuses fails the run with its number,
// whichever of them it is: a refused file synchronisation before the final
// header leaves the provisional one; one after it, or a refused directory
// synchronisation, still fails the run that wrote the final header.
TEST(GraticuleTest, RefusedSynchronisationIsAWriterFailure) {
  const struct {
    const char* path;
    int error;
    std::size_t granted;  // synchronisations of the path that succeed first
    FailureCode result;
    bool finalHeader;
  } cases[] = {
      {"GRID1.LSF", ENOSPC, 0, failures::kDiskFull, false},
      {"GRID1.NDX", EDQUOT, 0, failures::kDiskFull, false},
      {"GRID1.NDX", EIO, 0, failures::kDeviceIoError, false},
      {"GRID1.LSF", EIO, 1, failures::kDeviceIoError, false},  // every record, before the header
      {"GRID1.NDX", ENOSPC, 1, failures::kDiskFull, false},
      {"GRID1.LSF", ENOSPC, 2, failures::kDiskFull, false},  // the corners, before the header
      {"GRID1.NDX", EIO, 2, failures::kDeviceIoError, true},  // after the final header
      {".", EIO, 0, failures::kDeviceIoError, true},  // the directory, at the very end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.error) + " after " +
                 std::to_string(c.granted));
    const GeneratedFiles run = generate(
        workedExample(), [&](MemoryFileSystem& fs) { fs.refuseSync(c.path, c.error, c.granted); });
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(recordBytes(run.index, 1, 20),
              c.finalHeader ? recordBytes(hex(kWorkedIndex), 1, 20) : hex(kProvisionalHeader));
  }
}

TEST(GraticuleTest, OpenFailureWritesNothing) {
  MemoryFileSystem files;
  SegmentWriter database(files);
  EXPECT_EQ(generateGraticule(database, "NODIR/GRID1", workedExample()), failures::kPathNotFound);
  EXPECT_FALSE(files.exists("NODIR/GRID1.NDX"));
  EXPECT_FALSE(files.exists("NODIR/GRID1.LSF"));
}

}  // namespace
}  // namespace talvik
