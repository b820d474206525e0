// GDAL's own programs (ogrinfo, ogr2ogr) on segment data bases through the
// built plugin: the summary of the example data base, a GeoPackage copy and
// filters on it, and bad data bases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "database/format/mbf.h"
#include "tests/e2e/ogr_SEGDB/segdb_tool_run.h"
#include "tests/support/decoded_database.h"
#include "tests/support/generated_database.h"
#include "tests/support/program_run.h"
#include "tests/support/test_grids.h"

namespace talvik::e2e {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using talvik::test_support::DatabaseBytes;
using talvik::test_support::generated;
using talvik::test_support::putSingle;

// The segment numbers of the features ogrinfo lists, in its order.
std::vector<int> listedSegments(const std::string& output) {
  static const std::regex kSegment(R"(^  segment \(Integer\) = (\d+)$)");
  std::vector<int> segments;
  for (const std::string& line : linesOf(output)) {
    std::smatch m;
    if (std::regex_match(line, m, kSegment)) segments.push_back(std::stoi(m[1]));
  }
  return segments;
}

std::string lineStartingWith(const std::string& output, const std::string& start) {
  for (const std::string& line : linesOf(output)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

TEST(OgrToolsTest, OgrinfoSummarisesTheExampleDataBase) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;

  const RunResult info = run(dir, {"ogrinfo", "-ro", "-al", "-so", "GRID1.NDX"});
  EXPECT_EQ(info.exitStatus, 0) << info.output;
  EXPECT_THAT(linesOf(info.output),
              IsSupersetOf({"      using driver `SEGDB' successful.", "  COMPLETE=YES",
                            "  TITLE=GRID1", "Layer name: GRID1", "Geometry: Line String",
                            "Feature Count: 12",
                            "Extent: (-106.000000, 40.000000) - (-105.000000, 41.000000)",
                            "Data axis to CRS axis mapping: 2,1", "segment: Integer (0.0)",
                            "code: Real (0.0)", "first_record: Integer (0.0)",
                            "last_record: Integer (0.0)", "aux1: Real (0.0)", "aux2: Real (0.0)",
                            "GEOGCRS[\"WGS 84\",", "    ID[\"EPSG\",4326]]"}))
      << info.output;
}

// ogr2ogr's GeoJSON copy of every data base of the table (negative spacings,
// remainders, 12 to 15 points a piece, a stale tail, odd codes and aux
// values) holds exactly the stored segments: FIDs, fields and every
// coordinate, compared by a decoder of its own in Python that parses the
// copy with Python's json module, and with talvik-db's export of the same
// data base where talvik-db is built. GDAL's GeoJSON writer is asked for the
// FIDs and 17 significant figures: by default it leaves "id" out and rounds
// coordinates to 15 decimals.
TEST(OgrToolsTest, GeoJsonCopyHoldsExactlyTheStoredSegments) {
  for (const auto& [label, bytes] : talvik::test_support::sampleDatabases()) {
    SCOPED_TRACE(label);
    TempDir dir;
    writeDatabase(dir, bytes);
    const RunResult copy = run(dir, {"ogr2ogr", "-f", "GeoJSON", "-preserve_fid", "-lco",
                                     "SIGNIFICANT_FIGURES=17", "copy.json", "GRID1.NDX"});
    ASSERT_EQ(copy.exitStatus, 0) << copy.output;
    EXPECT_EQ(copy.output, "");
    std::vector<std::string> check = {"python3", TALVIK_GEOJSON_CHECKER, "GRID1.NDX",
                                      "GRID1.LSF", "copy.json"};
#ifdef TALVIK_DB_PROGRAM
    // talvik-db's own export of the data base holds the same features.
    const RunResult exported =
        run(dir, {TALVIK_DB_PROGRAM, "export", "GRID1", "-o", "export.json"}, ToolKind::kPlain);
    ASSERT_EQ(exported.exitStatus, 0) << exported.output;
    check.push_back("export.json");
#endif
    const RunResult compared = run(dir, check, ToolKind::kPlain);
    const auto segments = static_cast<int>(talvik::test_support::decodeMbfSingle(bytes.index.data()));
    EXPECT_EQ(compared.exitStatus, 0) << compared.output;
    EXPECT_EQ(compared.output, std::to_string(segments) + " features match\n");
  }
}

// The example data base and its GeoPackage copy answer the same filters.
TEST(OgrToolsTest, GeoPackageCopyHasTheSameFeaturesExtentAndFilterResults) {
  TempDir dir;
  writeDatabase(dir, generated({talvik::test_support::workedExample()}));
  const RunResult copy = run(dir, {"ogr2ogr", "-f", "GPKG", "copy.gpkg", "GRID1.NDX"});
  ASSERT_EQ(copy.exitStatus, 0) << copy.output;

  const RunResult original = run(dir, {"ogrinfo", "-ro", "-al", "-so", "GRID1.NDX"});
  const RunResult copied = run(dir, {"ogrinfo", "-ro", "-al", "-so", "copy.gpkg"});
  EXPECT_EQ(lineStartingWith(copied.output, "Feature Count:"), "Feature Count: 12");
  EXPECT_EQ(lineStartingWith(copied.output, "Extent:"), lineStartingWith(original.output, "Extent:"));

  struct Filter {
    std::vector<std::string> arguments;
    std::vector<int> segments;
  };
  const Filter filters[] = {
      {{"-where", "first_record >= 40"}, {9, 10, 11, 12}},
      {{"-where", "last_record - first_record = 1 AND segment > 4"}, {5, 6}},
      // Around 40.5N 105.5W: the meridian pieces through it and the parallel
      // pieces along it.
      {{"-spat", "-105.6", "40.4", "-105.4", "40.6"}, {3, 4, 9, 10}},
      // Along 41N: its two parallel pieces and the meridian piece reaching it
      // at 105.5W.
      {{"-spat", "-105.9", "40.9", "-105.1", "41.1"}, {4, 11, 12}},
  };
  for (const Filter& filter : filters) {
    for (const std::string file : {"GRID1.NDX", "copy.gpkg"}) {
      std::vector<std::string> arguments = {"ogrinfo", "-ro", "-al", "-q"};
      arguments.insert(arguments.end(), filter.arguments.begin(), filter.arguments.end());
      arguments.push_back(file);
      const RunResult listed = run(dir, arguments);
      EXPECT_EQ(listed.exitStatus, 0) << listed.output;
      EXPECT_THAT(listedSegments(listed.output), ElementsAreArray(filter.segments))
          << commandLine(arguments);
    }
  }
}

struct BadCase {
  std::string label;
  std::function<void(DatabaseBytes&)> edit;
  int exitStatus;
  std::vector<std::string> lines;  // lines of the output, in any order
  std::size_t features;
  // The feature count ogrinfo prints: what it lists, unless the files are
  // as long as the header says (the count is then the header's).
  long count = -1;
};

// Every bad data base ends ogrinfo by itself (a sanitizer build checks the
// plugin's memory use on the way) with GDAL's own exit status: an error
// where nothing can be read, the readable features and warnings otherwise.
TEST(OgrToolsTest, BadDataBasesEndWithAnErrorOrWarningsAndNoCrash) {
  const BadCase cases[] = {
      {"index cut inside entry 7", [](DatabaseBytes& b) { b.index.resize(20 * 7 + 9); }, 0,
       {"Warning 1: GRID1.NDX: 149 bytes are not a whole number of 20-byte records",
        "Warning 1: GRID1.NDX: 7 records are too few for the header's 12 segments"},
       6},
      {"coordinate file cut after record 60",
       [](DatabaseBytes& b) { b.coordinates.resize(16 * 60); }, 0,
       {"Warning 1: GRID1.LSF: 60 records are too few for the header's last point record 83",
        "Warning 1: GRID1.NDX record 11: point records 51 to 61 run past the end of GRID1.LSF "
        "(60 records); the segment is left out"},
       9},
      {"provisional header",
       [](DatabaseBytes& b) {
         putSingle(b.index, 0, 0.0F);
         putSingle(b.index, 8, 5.0F);
       },
       0,
       {"Warning 1: GRID1.NDX record 1: provisional header (0 segments, last point record 5) in "
        "front of further records: incomplete: the run that wrote it did not finish, or an empty "
        "data base was written over an older one"},
       0},
      {"garbage entries",
       [](DatabaseBytes& b) {
         std::uint32_t state = 99;
         for (std::size_t i = 20; i < b.index.size(); ++i) {
           state = state * 1103515245U + 12345U;
           b.index[i] = static_cast<std::uint8_t>(state >> 16);
         }
       },
       0, {"Warning 1: GRID1.NDX: 2 more segments could not be read"}, 0, 12},
      {"segment count 4.5", [](DatabaseBytes& b) { putSingle(b.index, 0, 4.5F); }, 1,
       {"ERROR 1: GRID1.NDX record 1: segment count 4.5 is not a whole number"}, 0},
      // No index header: the driver does not claim the file, and GDAL's
      // refusal is in GDAL's words, which change between its versions.
      {"garbage header", [](DatabaseBytes& b) { b.index.assign(260, 0xA5); }, 1, {}, 0},
      {"missing coordinate file", [](DatabaseBytes& b) { b.coordinates.clear(); }, 1,
       {"ERROR 4: GRID1.NDX: its coordinate file GRID1.LSF cannot be opened: No such file or "
        "directory"},
       0},
      {"coordinate file of two records", [](DatabaseBytes& b) { b.coordinates.resize(32); }, 1,
       {"ERROR 1: GRID1.LSF: the file is 32 bytes long, shorter than its five header records"}, 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    DatabaseBytes bytes = generated({talvik::test_support::workedExample()});
    c.edit(bytes);
    writeBytes(dir.file("GRID1.NDX"), bytes.index);
    if (!bytes.coordinates.empty()) writeBytes(dir.file("GRID1.LSF"), bytes.coordinates);
    const RunResult info = run(dir, {"ogrinfo", "-ro", "-al", "GRID1.NDX"});
    EXPECT_EQ(info.exitStatus, c.exitStatus) << info.output;
    EXPECT_THAT(linesOf(info.output), IsSupersetOf(c.lines)) << info.output;
    EXPECT_EQ(listedSegments(info.output).size(), c.features) << info.output;
    if (c.exitStatus == 0) {
      EXPECT_EQ(lineStartingWith(info.output, "Feature Count:"),
                "Feature Count: " + std::to_string(c.count < 0 ? static_cast<long>(c.features)
                                                               : c.count));
    }
  }
}

// A coordinate file the user may not read: ogrinfo, run as another user than
// root, names it and the reason.
// NAME.NDX with the given (first, last) entries, the header they imply
// (its last point record cut to 2^24), and a NAME.LSF of `records` records,
// sparse behind its title, every point 0, 0.
void writeSparseDatabase(const TempDir& dir, const std::string& name,
                         const std::vector<std::pair<float, float>>& entries, std::uint64_t records) {
  std::vector<std::uint8_t> index(20 * (entries.size() + 1), 0);
  putSingle(index, 0, static_cast<float>(entries.size()));
  putSingle(index, 4, 5);
  float last = 5;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    putSingle(index, 20 * (k + 1), entries[k].first);
    putSingle(index, 20 * (k + 1) + 4, entries[k].second);
    last = std::min(std::max(last, entries[k].second), 16'777'216.0F);
  }
  putSingle(index, 8, last);
  writeBytes(dir.file(name + ".NDX"), index);
  std::vector<std::uint8_t> title(80, 0);
  std::copy_n(name.begin(), name.size(), title.begin());
  writeBytes(dir.file(name + ".LSF"), title);
  std::filesystem::resize_file(dir.file(name + ".LSF"), 16 * records);
}

#ifndef TALVIK_SANITIZED
// The smallest address space, to 4 MB, in which each of `commands` (GDAL's
// programs, the file to read appended) ends with status 0 on a GeoJSON file
// of one line, with GDAL alone: GDAL_DRIVER_PATH at an empty folder, so that
// the plugin is not loaded. What GDAL itself needs differs between its
// versions and the libraries it is built with.
std::uint64_t addressSpaceOfGdalAlone(const TempDir& dir,
                                      const std::vector<std::vector<std::string>>& commands) {
  const std::string empty = dir.file("no_plugins");
  std::filesystem::create_directory(empty);
  std::ofstream(dir.file("line.json"))
      << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"a":1},)"
      << R"("geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})";
  const auto endsWell = [&](const std::vector<std::string>& command, std::uint64_t bytes) {
    RunOptions options{.program = "prlimit",
                       .arguments = {"--as=" + std::to_string(bytes)},
                       .workingDir = dir.path(),
                       .deadline = std::chrono::seconds(60),
                       .environment = {"GDAL_DRIVER_PATH=" + empty}};
    options.arguments.insert(options.arguments.end(), command.begin(), command.end());
    options.arguments.push_back("line.json");
    const RunResult done = runProgram(options);
    return !done.timedOut && done.signal == 0 && done.exitStatus == 0;
  };
  constexpr std::uint64_t kStep = 4'000'000;
  std::uint64_t needed = 0;
  for (const std::vector<std::string>& command : commands) {
    std::uint64_t low = 4 * kStep;           // too little for any program
    std::uint64_t high = 4'000'000'000ULL;  // enough for any
    EXPECT_TRUE(endsWell(command, high)) << commandLine(command);
    while (high - low > kStep) {
      const std::uint64_t middle = low + (high - low) / 2;
      (endsWell(command, middle) ? high : low) = middle;
    }
    needed = std::max(needed, high);
  }
  return needed;
}
#endif

// Entries that name more records than a single can (2^32 over a sparse file
// of 64 GiB; 2^24 + 2 and 2^32 inside a zip of a few hundred kilobytes that
// unpacks to 2^24 + 16 records), and one that names all 2^24 records of a
// sparse file. GDAL's programs end by themselves, in an address space that
// holds none of what the entries claim (80 MB more than the same programs
// need without the driver, less than the 256 MiB of 2^24 records); a
// segment that cannot be read is a warning of its feature alone.
TEST(OgrToolsTest, HugeEntriesAreWarningsOfTheirFeaturesInBoundedMemory) {
  TempDir dir;
  writeSparseDatabase(dir, "BIG", {{6, 4'294'967'296.0F}}, std::uint64_t{1} << 32);
  writeSparseDatabase(dir, "ALL", {{6, 16'777'216.0F}}, std::uint64_t{1} << 24);
  writeSparseDatabase(dir, "BOMB", {{6, 16'777'218.0F}, {6, 4'294'967'296.0F}, {6, 100'005}},
                      (std::uint64_t{1} << 24) + 16);
  const RunResult zipped =
      run(dir,
          {"python3", "-c",
           "import zipfile\n"
           "with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    z.write('BOMB.NDX')\n"
           "    with open('BOMB.LSF', 'rb') as f, z.open('BOMB.LSF', 'w', force_zip64=True) as o:\n"
           "        while chunk := f.read(1 << 22): o.write(chunk)\n"},
          ToolKind::kPlain);
  ASSERT_EQ(zipped.exitStatus, 0) << zipped.output;
  ASSERT_LT(std::filesystem::file_size(dir.file("bomb.zip")), 1'000'000U);
  std::filesystem::remove(dir.file("BOMB.LSF"));
  std::filesystem::remove(dir.file("BOMB.NDX"));

#ifdef TALVIK_SANITIZED
  const std::vector<std::string> limit;
#else
  const std::vector<std::string> limit = {
      "prlimit", "--as=" + std::to_string(addressSpaceOfGdalAlone(
                                dir, {{"ogrinfo", "-ro", "-al", "-so"},
                                      {"ogrinfo", "-ro", "-al"},
                                      {"ogr2ogr", "-f", "GeoJSON", "/vsistdout/"}}) +
                            80'000'000)};
#endif
  const auto limited = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), limit.begin(), limit.end());
    return run(dir, arguments);
  };
  const std::string beyond = " is beyond 16777216, the last whole number a single holds exactly";
  const std::string bomb = "/vsizip/bomb.zip/BOMB.NDX";
  const struct {
    std::string index;
    std::vector<std::string> warnings;
    std::vector<int> features;
  } cases[] = {
      {"BIG.NDX", {"Warning 1: BIG.NDX record 2: last point record 4294967296" + beyond +
                   "; the segment is left out"}, {}},
      {bomb,
       {"Warning 1: " + bomb + " record 2: last point record 16777218" + beyond +
            "; the segment is left out",
        "Warning 1: " + bomb + " record 3: last point record 4294967296" + beyond +
            "; the segment is left out"},
       {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const RunResult summary = limited({"ogrinfo", "-ro", "-al", "-so", c.index});
    EXPECT_EQ(summary.exitStatus, 0) << summary.output;
    const RunResult listed = limited({"ogrinfo", "-ro", "-al", c.index});
    EXPECT_EQ(listed.exitStatus, 0) << listed.output;
    EXPECT_THAT(linesOf(listed.output), IsSupersetOf(c.warnings)) << listed.output;
    EXPECT_EQ(listedSegments(listed.output), c.features);
    const RunResult copied = limited({"ogr2ogr", "-f", "GeoJSON", "/vsistdout/", c.index});
    EXPECT_EQ(copied.exitStatus, 0) << copied.output;
    EXPECT_THAT(linesOf(copied.output), IsSupersetOf(c.warnings)) << copied.output;
  }
  // All 2^24 - 5 points of ALL pass by the extent in that address space.
  const RunResult all = limited({"ogrinfo", "-ro", "-al", "-so", "ALL.NDX"});
  EXPECT_EQ(all.exitStatus, 0) << all.output;
  EXPECT_EQ(lineStartingWith(all.output, "Extent:"), "Extent: (0.000000, 0.000000) - (0.000000, 0.000000)")
      << all.output;
}

// Segment 2 cut to one point, segment 3 to none: a line of that point
// twice, and a feature without geometry with a warning, as talvik-db's
// export gives them.
TEST(OgrToolsTest, SegmentsOfOnePointOrNoneAreCopiedAsTheExportWritesThem) {
  TempDir dir;
  DatabaseBytes bytes = generated({talvik::test_support::workedExample()});
  putSingle(bytes.index, 20 * 2 + 4, 8.0F);
  putSingle(bytes.index, 20 * 3 + 4, 9.0F);
  writeDatabase(dir, bytes);
  const RunResult copied = run(dir, {"ogr2ogr", "-f", "GeoJSON", "copy.json", "GRID1.NDX"});
  EXPECT_EQ(copied.exitStatus, 0) << copied.output;
  EXPECT_THAT(linesOf(copied.output),
              Contains("Warning 1: GRID1.NDX record 4: segment 3 holds no point (point records 10 "
                       "to 9); the feature has no geometry"));
  const RunResult listed = run(dir, {"ogrinfo", "-ro", "-al", "copy.json"});
  EXPECT_THAT(linesOf(listed.output), IsSupersetOf({"  LINESTRING (-106 40.5,-106 40.5)",
                                                    "  segment (Integer) = 3"}))
      << listed.output;
  EXPECT_EQ(listed.output.find("LINESTRING EMPTY"), std::string::npos) << listed.output;
#ifdef TALVIK_DB_PROGRAM
  const RunResult exported =
      run(dir, {TALVIK_DB_PROGRAM, "export", "GRID1", "-o", "export.json"}, ToolKind::kPlain);
  const RunResult same = run(dir, {"ogrinfo", "-ro", "-al", "export.json"});
  EXPECT_THAT(linesOf(same.output), IsSupersetOf({"  LINESTRING (-106 40.5,-106 40.5)"}));
  EXPECT_EQ(same.output.find("LINESTRING EMPTY"), std::string::npos) << same.output;
#endif
}

TEST(OgrToolsTest, UnreadableCoordinateFileIsNamedWithTheReason) {
  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  writeDatabase(dir, generated({talvik::test_support::workedExample()}));
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.file("GRID1.LSF").c_str(), 0), 0);
  const std::string plugins = pluginCopy(dir);
  const RunResult info = runToEnd({.program = "ogrinfo",
                                   .arguments = {"-ro", "-so", "GRID1.NDX"},
                                   .workingDir = dir.path(),
                                   .deadline = std::chrono::minutes(1),
                                   .asUser = 65534,
                                   .environment = gdalEnvironment(plugins)});
  EXPECT_EQ(info.exitStatus, 1) << info.output;
  EXPECT_THAT(linesOf(info.output),
              Contains("ERROR 4: GRID1.NDX: its coordinate file GRID1.LSF cannot be opened: "
                       "Permission denied"))
      << info.output;
}

// A named pipe in place of the coordinate file is refused by its type, with
// the file named, instead of waiting in the open for a writer that never
// comes.
TEST(OgrToolsTest, NamedPipeAsCoordinateFileIsRefusedAtOnce) {
  TempDir dir;
  writeBytes(dir.file("GRID1.NDX"), generated({talvik::test_support::workedExample()}).index);
  ASSERT_EQ(::mkfifo(dir.file("GRID1.LSF").c_str(), 0600), 0);
  const RunResult info = run(dir, {"ogrinfo", "-ro", "-al", "-so", "GRID1.NDX"});
  EXPECT_EQ(info.exitStatus, 1) << info.output;
  EXPECT_THAT(info.output,
              HasSubstr("GRID1.NDX: its coordinate file GRID1.LSF cannot be opened: No such "
                        "device or address"))
      << info.output;
}

// What ogrinfo tells of the driver: its help topic is a manual page that
// exists, GDAL's SQL dialects, and the open option SRS, which GDAL takes
// without a word and which gives the layer its system (an unknown option
// gets GDAL's warning).
TEST(OgrToolsTest, DriverNamesItsManualPageDialectsAndOpenOption) {
  TempDir dir;
  writeDatabase(dir, generated({talvik::test_support::workedExample()}));
  const RunResult format = run(dir, {"ogrinfo", "--format", "SEGDB"});
  EXPECT_EQ(format.exitStatus, 0) << format.output;
  const std::string topic = lineStartingWith(format.output, "  Help Topic: ");
  std::smatch page;
  ASSERT_TRUE(std::regex_match(topic, page, std::regex(R"(  Help Topic: (\w+)\((\d)\))")))
      << format.output;
  EXPECT_TRUE(std::ifstream(std::string(TALVIK_MANUAL_DIR) + "/" + page[1].str() + "." +
                            page[2].str())
                  .good())
      << topic;
  EXPECT_THAT(linesOf(format.output), Contains("  Supported SQL dialects: OGRSQL SQLITE"));
  EXPECT_THAT(format.output, HasSubstr("<Option name=\"SRS\""));

  const RunResult nad27 =
      run(dir, {"ogrinfo", "-ro", "-so", "-oo", "SRS=EPSG:4267", "GRID1.NDX", "GRID1"});
  EXPECT_EQ(nad27.exitStatus, 0) << nad27.output;
  // The system's identifier, wherever PROJ puts it in the WKT (newer ones
  // follow it with the area of use).
  EXPECT_THAT(nad27.output, HasSubstr("ID[\"EPSG\",4267]")) << nad27.output;
  EXPECT_THAT(linesOf(nad27.output),
              IsSupersetOf({"Data axis to CRS axis mapping: 2,1", "  TITLE=GRID1", "  COMPLETE=YES"}))
      << nad27.output;
  EXPECT_THAT(nad27.output, Not(HasSubstr("Warning"))) << nad27.output;
  const RunResult unknown = run(dir, {"ogrinfo", "-ro", "-so", "-oo", "SPEED=11", "GRID1.NDX"});
  EXPECT_THAT(unknown.output, HasSubstr("driver SEGDB does not support open option SPEED"));
}

}  // namespace
}  // namespace talvik::e2e
