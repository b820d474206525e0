#include "database/segments/segment_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "database/format/mbf.h"
#include "database/format/records.h"
#include "tests/support/example_files.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/whole_segment.h"

namespace talvik {
namespace {

using test_support::Bytes;
using test_support::exampleCoordinates;
using test_support::MemoryReadableFiles;
using test_support::putSingle;

struct Example {
  MemoryReadableFiles files;
  Example(Bytes index = example::indexFile(), Bytes coordinates = exampleCoordinates()) {
    files.add("GRID1.NDX", std::move(index));
    files.add("GRID1.LSF", std::move(coordinates));
  }
  std::unique_ptr<SegmentReader> open(ReadStatus* status = nullptr) {
    std::unique_ptr<SegmentReader> reader;
    const ReadStatus opened = SegmentReader::openByName(files, "grid1", reader);
    if (status != nullptr) *status = opened;
    return reader;
  }
};

// Code and aux values of entry k, each field a value of its own, so that
// one field read in place of another shows.
float codeOf(std::uint64_t k) { return 5.0F + static_cast<float>(k); }
float aux1Of(std::uint64_t k) { return 0.25F * static_cast<float>(k); }
float aux2Of(std::uint64_t k) { return -1000.0F * static_cast<float>(k); }

TEST(SegmentReaderTest, ReadsTheExampleDataBase) {
  Bytes index = example::indexFile();
  for (std::uint64_t k = 1; k <= 12; ++k) {
    const std::size_t entry = k * IndexEntryRecord::size;
    putSingle(index, entry + IndexEntryRecord::segmentCode.offset, codeOf(k));
    putSingle(index, entry + IndexEntryRecord::auxValue1.offset, aux1Of(k));
    putSingle(index, entry + IndexEntryRecord::auxValue2.offset, aux2Of(k));
  }
  Example example(index);
  auto reader = example.open();
  ASSERT_NE(reader, nullptr);
  const DatabaseHeader& header = reader->header();
  EXPECT_EQ(header.segmentCount, 12.0F);
  EXPECT_EQ(header.pointHeaderCount, 5.0F);
  EXPECT_EQ(header.lastPointRecord, 83.0F);
  EXPECT_EQ(header.reserved, (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(header.title, "GRID1           ");
  const double corners[4][2] = {{41, -106}, {40, -106}, {40, -105}, {41, -105}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(header.corners[i].latitude, corners[i][0]);
    EXPECT_EQ(header.corners[i].longitude, corners[i][1]);
  }
  EXPECT_EQ(reader->files().indexBytes, 260U);
  EXPECT_EQ(reader->files().coordinateRecords(), 83U);
  ASSERT_EQ(reader->segmentCount(), 12U);

  const auto arcSeconds = example::coordinateArcSeconds();
  Segment segment;
  ReadStatus status;
  std::uint64_t expectedFirst = 6;
  for (std::uint64_t k = 1; k <= 12; ++k) {
    ASSERT_TRUE(nextSegment(*reader, segment, status));
    ASSERT_TRUE(status.ok()) << status.message();
    const std::uint64_t points = k <= 6 ? 2 : 11;
    EXPECT_EQ(segment.entry.segment, k);
    EXPECT_EQ(segment.entry.firstPointRecord, static_cast<float>(expectedFirst));
    EXPECT_EQ(segment.entry.lastPointRecord, static_cast<float>(expectedFirst + points - 1));
    EXPECT_EQ(segment.entry.segmentCode, codeOf(k));
    EXPECT_EQ(segment.entry.auxValue1, aux1Of(k));
    EXPECT_EQ(segment.entry.auxValue2, aux2Of(k));
    ASSERT_EQ(segment.points.size(), points);
    for (std::size_t p = 0; p < points; ++p) {
      const auto& [lat, lon] = arcSeconds[expectedFirst + p - 2];
      EXPECT_EQ(segment.points[p].latitude, lat / 3600.0);
      EXPECT_EQ(segment.points[p].longitude, lon / 3600.0);
    }
    expectedFirst += points;
  }
  EXPECT_FALSE(nextSegment(*reader, segment, status));
  EXPECT_TRUE(status.ok());

  // Direct reads leave the stream where it is.
  reader->rewind();
  ASSERT_TRUE(nextSegment(*reader, segment, status));
  EXPECT_TRUE(readSegment(*reader, 12, segment).ok());
  EXPECT_EQ(segment.entry.firstPointRecord, 73.0F);
  ASSERT_TRUE(nextSegment(*reader, segment, status));
  EXPECT_EQ(segment.entry.segment, 2U);
}

TEST(SegmentReaderTest, NamesFollowTheWritersRules) {
  const struct {
    const char* name;
    const char* index;
    const char* coordinates;
  } cases[] = {
      {"grid1", "GRID1.NDX", "GRID1.LSF"},
      {"GRID1", "GRID1.NDX", "GRID1.LSF"},
      {"grid1.ndx", "GRID1.NDX", "GRID1.LSF"},
      {"Grid1.Lsf", "GRID1.NDX", "GRID1.LSF"},
      {"maps/grid1", "maps/GRID1.NDX", "maps/GRID1.LSF"},
      {"a.b/c", "a.b/C.NDX", "a.b/C.LSF"},
  };
  for (const auto& c : cases) {
    MemoryReadableFiles files;
    files.add(c.index, example::indexFile());
    files.add(c.coordinates, exampleCoordinates());
    std::unique_ptr<SegmentReader> reader;
    const ReadStatus status = SegmentReader::openByName(files, c.name, reader);
    EXPECT_TRUE(status.ok()) << c.name << ": " << status.message();
    // The name as given with its extension is tried first, when it differs.
    std::vector<std::string> opened{c.index, c.coordinates};
    if (std::string_view(c.name).ends_with(".ndx")) opened.insert(opened.begin(), c.name);
    std::vector<std::string> tried;  // each once, in the order first tried
    for (const std::string& name : files.opened()) {
      if (std::find(tried.begin(), tried.end(), name) == tried.end()) tried.push_back(name);
    }
    EXPECT_EQ(tried, opened) << c.name;
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->files().indexName, c.index);
  }
}

// The names by talvik's rules come first; a data base whose files keep the
// letter case they were given (as the GIS driver writes them) is found under
// the name as typed, its coordinate file beside it as .lsf or .LSF.
TEST(SegmentReaderTest, FindsADataBaseNamedAsTypedWhenTalviksNamesAreMissing) {
  const struct {
    const char* name;
    std::vector<std::string> present;  // files holding the example data base
    std::vector<std::string> refused;  // files whose open is refused (EACCES)
    const char* index;                 // the index file read, or null
    const char* coordinates;           // the coordinate file read
    const char* message;               // the refusal when nothing is read
  } cases[] = {
      {"coast", {"coast.ndx", "coast.lsf"}, {}, "coast.ndx", "coast.lsf", ""},
      {"coast.ndx", {"coast.ndx", "coast.lsf"}, {}, "coast.ndx", "coast.lsf", ""},
      {"coast.lsf", {"coast.ndx", "coast.lsf"}, {}, "coast.ndx", "coast.lsf", ""},
      {"coast", {"coast.ndx", "coast.LSF"}, {}, "coast.ndx", "coast.LSF", ""},
      {"Shore", {"Shore.NDX", "Shore.LSF"}, {}, "Shore.NDX", "Shore.LSF", ""},
      {"Shore", {"Shore.NDX", "Shore.lsf"}, {}, "Shore.NDX", "Shore.lsf", ""},
      {"shore", {"shore.ndx", "shore.lsf", "shore.NDX", "shore.LSF"}, {}, "shore.ndx",
       "shore.lsf", ""},
      {"maps/Coast.NDX", {"maps/Coast.NDX", "maps/Coast.lsf"}, {}, "maps/Coast.NDX",
       "maps/Coast.lsf", ""},
      {"coast.Ndx", {"coast.Ndx", "coast.LSF"}, {}, "coast.Ndx", "coast.LSF", ""},
      // talvik's names win for a bare name when both data bases are there;
      // a name with its index extension names exactly that file when it
      // exists.
      {"coast", {"COAST.NDX", "COAST.LSF", "coast.ndx", "coast.lsf"}, {}, "COAST.NDX",
       "COAST.LSF", ""},
      {"coast.ndx", {"COAST.NDX", "COAST.LSF", "coast.ndx", "coast.lsf"}, {}, "coast.ndx",
       "coast.lsf", ""},
      {"coast.NDX", {"COAST.NDX", "COAST.LSF", "coast.NDX", "coast.LSF"}, {}, "coast.NDX",
       "coast.LSF", ""},
      {"coast.ndx", {"COAST.NDX", "COAST.LSF"}, {}, "COAST.NDX", "COAST.LSF", ""},
      // A refusal of talvik's index file is reported, not passed over.
      {"coast", {"coast.ndx", "coast.lsf"}, {"COAST.NDX"}, nullptr, "",
       "COAST.NDX: Permission denied"},
      {"coast", {"coast.ndx", "coast.lsf"}, {"coast.lsf"}, nullptr, "",
       "coast.lsf: Permission denied"},
      {"coast", {"coast.ndx"}, {}, nullptr, "", "coast.lsf: No such file or directory"},
      {"COAST.ndx", {"COAST.ndx"}, {}, nullptr, "", "COAST.lsf: No such file or directory"},
      {"coast", {"coast.lsf"}, {}, nullptr, "", "COAST.NDX: No such file or directory"},
      {"coast", {"COAST.NDX", "coast.lsf"}, {}, nullptr, "", "COAST.LSF: No such file or directory"},
      // coast.lsf is coast.ndx's own coordinate file: never coast.NDX's.
      {"coast.NDX", {"coast.ndx", "coast.lsf", "coast.NDX"}, {}, nullptr, "",
       "coast.LSF: No such file or directory"},
      {"coast.ndx", {"coast.ndx", "coast.lsf", "coast.NDX", "coast.LSF"}, {}, "coast.ndx",
       "coast.lsf", ""},
  };
  for (const auto& c : cases) {
    MemoryReadableFiles files;
    for (const std::string& path : c.present) {
      files.add(path, path.ends_with("ndx") || path.ends_with("NDX") || path.ends_with("Ndx")
                          ? example::indexFile()
                          : exampleCoordinates());
    }
    for (const std::string& path : c.refused) files.refuseOpen(path, EACCES);
    std::unique_ptr<SegmentReader> reader;
    const ReadStatus status = SegmentReader::openByName(files, c.name, reader);
    if (c.index == nullptr) {
      EXPECT_EQ(reader, nullptr) << c.name;
      EXPECT_EQ(status.message(), c.message) << c.name;
      continue;
    }
    ASSERT_NE(reader, nullptr) << c.name << ": " << status.message();
    EXPECT_EQ(reader->files().indexName, c.index) << c.name;
    EXPECT_EQ(reader->files().coordinateName, c.coordinates) << c.name;
    EXPECT_EQ(reader->segmentCount(), 12U) << c.name;
  }
}

TEST(SegmentReaderTest, RefusesFilesItCannotOpenOrThatLackTheirHeaders) {
  const struct {
    const char* label;
    std::function<void(MemoryReadableFiles&)> setUp;
    const char* message;
  } cases[] = {
      {"no index file", [](MemoryReadableFiles&) {}, "GRID1.NDX: No such file or directory"},
      {"no coordinate file",
       [](MemoryReadableFiles& files) { files.add("GRID1.NDX", example::indexFile()); },
       "GRID1.LSF: No such file or directory"},
      {"index refused",
       [](MemoryReadableFiles& files) { files.refuseOpen("GRID1.NDX", EACCES); },
       "GRID1.NDX: Permission denied"},
      {"index of 19 bytes",
       [](MemoryReadableFiles& files) {
         files.add("GRID1.NDX", Bytes(19, 0));
         files.add("GRID1.LSF", exampleCoordinates());
       },
       "GRID1.NDX: the file is 19 bytes long, shorter than its header record"},
      {"coordinates of 79 bytes",
       [](MemoryReadableFiles& files) {
         files.add("GRID1.NDX", example::indexFile());
         files.add("GRID1.LSF", Bytes(79, 0));
       },
       "GRID1.LSF: the file is 79 bytes long, shorter than its five header records"},
      {"title unreadable",
       [](MemoryReadableFiles& files) {
         files.add("GRID1.NDX", example::indexFile());
         files.add("GRID1.LSF", exampleCoordinates());
         files.refuseReadsFrom("GRID1.LSF", 0);
       },
       "GRID1.LSF record 1: Input/output error"},
  };
  for (const auto& c : cases) {
    MemoryReadableFiles files;
    c.setUp(files);
    std::unique_ptr<SegmentReader> reader;
    const ReadStatus status = SegmentReader::openByName(files, "GRID1", reader);
    EXPECT_EQ(reader, nullptr) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
  }
}

// An unreadable segment gives its status and an empty point list; the
// stream goes on with the next segment.
TEST(SegmentReaderTest, NamesTheRecordOfAnUnreadableSegment) {
  const struct {
    std::size_t offset;  // in the index file
    float value;
    const char* message;
  } cases[] = {
      {2 * 20 + 0, 7.5F, "GRID1.NDX record 3: first point record 7.5 is not a whole number"},
      {2 * 20 + 4, 0.0F, "GRID1.NDX record 3: last point record 0 is below 1"},
      {2 * 20 + 0, -8.0F, "GRID1.NDX record 3: first point record -8 is below 1"},
      {2 * 20 + 4, 84.0F,
       "GRID1.NDX record 3: point records 8 to 84 run past the end of GRID1.LSF (83 records)"},
      {2 * 20 + 4, 1e30F,
       "GRID1.NDX record 3: last point record 1e+30 is beyond 16777216, the last whole number a "
       "single holds exactly"},
      {2 * 20 + 4, 6.0F, "GRID1.NDX record 3: point records 8 to 6 are reversed"},
  };
  for (const auto& c : cases) {
    Bytes index = example::indexFile();
    putSingle(index, c.offset, c.value);
    Example example(index);
    auto reader = example.open();
    ASSERT_NE(reader, nullptr);
    Segment segment;
    ReadStatus status;
    ASSERT_TRUE(nextSegment(*reader, segment, status));
    EXPECT_TRUE(status.ok());
    ASSERT_TRUE(nextSegment(*reader, segment, status));
    EXPECT_EQ(status.kind, ReadStatus::Kind::kCorrupt);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_EQ(segment.entry.segment, 2U);
    EXPECT_TRUE(segment.points.empty());
    // The entry alone is refused for the same reason.
    SegmentEntry entry;
    EXPECT_EQ(reader->readEntry(2, entry).message(), c.message);
    EXPECT_EQ(entry.segment, 2U);
    ASSERT_TRUE(nextSegment(*reader, segment, status));
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(segment.points.size(), 2U);
  }
}

TEST(SegmentReaderTest, EmptyRangeIsASegmentWithoutPoints) {
  Bytes index = example::indexFile();
  putSingle(index, 2 * 20 + 4, 7.0F);  // segment 2: points 8 to 7
  Example example(index);
  auto reader = example.open();
  Segment segment;
  ASSERT_TRUE(readSegment(*reader, 2, segment).ok());
  EXPECT_TRUE(segment.points.empty());
}

TEST(SegmentReaderTest, SegmentCountComesFromTheHeaderCutToTheIndexFile) {
  const struct {
    float count;
    std::size_t indexBytes;
    std::uint64_t segments;
  } cases[] = {
      {12, 260, 12}, {5, 260, 5},    {0, 260, 0},    {13, 260, 12}, {1e30F, 260, 12},
      {12, 259, 11}, {12, 20, 0},    {11.5F, 260, 0}, {-1, 260, 0},
  };
  for (const auto& c : cases) {
    Bytes index = example::indexFile();
    putSingle(index, 0, c.count);
    index.resize(c.indexBytes);
    Example example(index);
    auto reader = example.open();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->segmentCount(), c.segments) << c.count << " " << c.indexBytes;
    Segment segment;
    ReadStatus status;
    std::uint64_t streamed = 0;
    while (nextSegment(*reader, segment, status)) ++streamed;
    EXPECT_EQ(streamed, c.segments);
  }
}

// A data base of `segments` two-point segments, all points at 0, 0.
Example manySegments(std::uint64_t segments) {
  Bytes index((segments + 1) * 20, 0);
  Bytes coordinates((5 + 2 * segments) * 16, 0);
  putSingle(index, 0, static_cast<float>(segments));
  putSingle(index, 4, 5);
  putSingle(index, 8, static_cast<float>(5 + 2 * segments));
  for (std::uint64_t k = 1; k <= segments; ++k) {
    putSingle(index, k * 20, static_cast<float>(4 + 2 * k));
    putSingle(index, k * 20 + 4, static_cast<float>(5 + 2 * k));
  }
  return Example(index, coordinates);
}

// The points of one segment of 20,000 records, which come in several blocks
// and cross a refill of the file's block, whose bytes no encoder wrote (every record's bytes differ,
// low fraction bits that round, ties among them, zero exponents under other
// bytes): readPoints and readPointRecords, taking turns, give every record
// once, in order, each number the MBF double of its field's bytes bit for
// bit.
TEST(SegmentReaderTest, PointsAndPointRecordsGiveTheStoredNumbersInTurn) {
  constexpr std::uint64_t kPoints = 20'000;
  Bytes index(2 * 20, 0);
  Bytes coordinates((5 + kPoints) * 16, 0);
  putSingle(index, 0, 1);
  putSingle(index, 4, 5);
  putSingle(index, 8, 5 + kPoints);
  putSingle(index, 20, 6);
  putSingle(index, 24, 5 + kPoints);
  std::uint32_t seed = 12345;
  for (std::size_t i = 5 * 16; i < coordinates.size(); ++i) {
    seed = seed * 1103515245U + 12345U;
    coordinates[i] = static_cast<std::uint8_t>(seed >> 16);
    if (i % 16 == 7 && (i / 16) % 17 == 0) coordinates[i] = 0;  // a zero exponent
  }
  const auto expected = [&](std::uint64_t record, RecordField field) {
    MbfDouble bytes;
    std::memcpy(bytes.data(), coordinates.data() + (record - 1) * 16 + field.offset, 8);
    return std::bit_cast<std::uint64_t>(fromMbfDouble(bytes));
  };
  Example example(index, coordinates);
  auto reader = example.open();
  ASSERT_NE(reader, nullptr);
  SegmentEntry entry;
  ASSERT_TRUE(reader->readEntry(1, entry).ok());
  std::uint64_t record = 6;
  for (bool raw = false;; raw = !raw) {
    std::vector<GeoPoint> points;
    if (raw) {
      PointRecords records;
      ASSERT_TRUE(reader->readPointRecords(records).ok());
      for (std::size_t i = 0; i < records.count; ++i) points.push_back(records[i]);
      decodeLongitudeLatitude(records, [&](std::size_t i, double longitude, double latitude) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(longitude),
                  std::bit_cast<std::uint64_t>(points[i].longitude));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(latitude),
                  std::bit_cast<std::uint64_t>(points[i].latitude));
      });
    } else {
      std::span<const GeoPoint> block;
      ASSERT_TRUE(reader->readPoints(block).ok());
      points.assign(block.begin(), block.end());
    }
    if (points.empty()) break;
    for (const GeoPoint& point : points) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(point.latitude),
                expected(record, PointRecord::latitude))
          << "record " << record;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(point.longitude),
                expected(record, PointRecord::longitude))
          << "record " << record;
      ++record;
    }
  }
  EXPECT_EQ(record, 6 + kPoints);
}

// One segment over a coordinate file far longer than the bytes anyone gave
// it: a sparse file of zeros, or a length only claimed. Points come a block
// at a time, only as they are read; a record number a single cannot hold
// exactly names no record, however long the file.
TEST(SegmentReaderTest, GivesTheRecordsAHugeEntryNamesOnlyAsTheyAreRead) {
  const struct {
    const char* label;
    float last;                    // the segment's last point record
    std::uint64_t fileRecords;     // the coordinate file's length
    bool zeros;                    // whether those records read as zeros
    std::uint64_t points;          // points given before the end or failure
    const char* message;           // of the entry or of the read that failed
  } cases[] = {
      {"every record a single names", 16777216.0F, 16777216, true, 16777211, ""},
      {"beyond 2^24", 4294967296.0F, std::uint64_t{1} << 32, true, 0,
       "GRID1.NDX record 2: last point record 4294967296 is beyond 16777216, the last whole number "
       "a single holds exactly"},
      {"claimed, not delivered", 16777216.0F, 16777216, false, 0,
       "GRID1.LSF record 6: the file ends before this record: it was shortened while it was read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes index(40, 0);
    putSingle(index, 0, 1);
    putSingle(index, 4, 5);
    putSingle(index, 8, c.last);
    putSingle(index, 20, 6);
    putSingle(index, 24, c.last);
    Example example(index, Bytes(80, 0));
    example.files.lengthen("GRID1.LSF", c.fileRecords * 16, c.zeros);
    auto reader = example.open();
    ASSERT_NE(reader, nullptr);
    SegmentEntry entry;
    ReadStatus status = reader->readEntry(1, entry);
    std::span<const GeoPoint> block;
    std::uint64_t points = 0;
    while (status.ok() && (status = reader->readPoints(block)).ok() && !block.empty()) {
      ASSERT_LE(block.size(), SegmentReader::kPointsPerBlock);
      points += block.size();
    }
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(status.ok() ? "" : status.message(), c.message);
    EXPECT_TRUE(reader->readPoints(block).ok() && block.empty());
  }
}

// 100,000 segments are read in a few dozen reads of each file.
TEST(SegmentReaderTest, ReadsInLargeBlocks) {
  Example example = manySegments(100'000);
  auto reader = example.open();
  ASSERT_NE(reader, nullptr);
  Segment segment;
  ReadStatus status;
  std::uint64_t points = 0;
  while (nextSegment(*reader, segment, status)) {
    ASSERT_TRUE(status.ok()) << status.message();
    points += segment.points.size();
  }
  EXPECT_EQ(points, 200'000U);
  EXPECT_LE(example.files.reads("GRID1.NDX"), 2'000'020 / (64 * 1024) + 2);
  EXPECT_LE(example.files.reads("GRID1.LSF"), 3'200'080 / (64 * 1024) + 2);
}

// The first segment whose points lie in an unreadable part of the file
// reports the system's refusal with the record the read began at; the
// stream goes on.
TEST(SegmentReaderTest, ReportsRefusedAndShortenedReads) {
  for (const bool shortened : {false, true}) {
    SCOPED_TRACE(shortened ? "shortened" : "refused");
    Example example = manySegments(100'000);
    if (!shortened) example.files.refuseReadsFrom("GRID1.LSF", 2'000'000, ENODEV);
    auto reader = example.open();
    ASSERT_NE(reader, nullptr);
    if (shortened) example.files.shrink("GRID1.LSF", 2'000'000);
    Segment segment;
    ReadStatus status;
    std::uint64_t failed = 0;
    ReadStatus first;
    while (nextSegment(*reader, segment, status)) {
      if (status.ok()) continue;
      if (failed++ == 0) first = status;
      EXPECT_TRUE(segment.points.empty());
    }
    EXPECT_GT(failed, 30'000U);
    EXPECT_EQ(first.file(), "GRID1.LSF");
    EXPECT_GT(first.record(), 2'000'000U / 16 - 64 * 1024);
    EXPECT_LE(first.record(), 2'000'000U / 16 + 1);
    const std::string reason = shortened
                                   ? "the file ends before this record: it was shortened while it was read"
                                   : "No such device";
    EXPECT_EQ(first.message(), "GRID1.LSF record " + std::to_string(first.record()) + ": " + reason);
  }
}

}  // namespace
}  // namespace talvik
