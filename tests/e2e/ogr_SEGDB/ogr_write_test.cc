// Data bases written by GDAL's ogr2ogr through the built plugin: a copy of a
// graticule that is the same bytes, GeoJSON in and out again exactly, a
// projected layer transformed to WGS 84, point layers and layers without a
// geometry field refused, appends transformed to the data base's system, a
// CSV code column, warnings of what is not kept, the reason of a refused
// creation, a full medium that leaves no new data base and an appended one
// as it was, and conversions that stop on a refused feature.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/ogr_SEGDB/segdb_tool_run.h"
#include "tests/support/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

#ifdef TALVIK_DB_PROGRAM
// talvik-db check of the data base: its status and findings.
RunResult check(const TempDir& dir, const std::string& name) {
  return run(dir, {TALVIK_DB_PROGRAM, "check", name}, ToolKind::kPlain);
}
#endif

// Copies the data base `ndx` to GeoJSON (`where` selects its segments, when
// given) and compares that copy with the GeoJSON file `expected`, segment by
// segment and coordinate by coordinate: empty when they agree, else why not.
void expectSameLines(const TempDir& dir, const std::string& expected, const std::string& ndx,
                     const std::string& where = "") {
  std::vector<std::string> copy = {"ogr2ogr", "-f", "GeoJSON", "-lco", "SIGNIFICANT_FIGURES=17"};
  if (!where.empty()) copy.insert(copy.end(), {"-where", where});
  copy.insert(copy.end(), {"copy.json", ndx});
  const RunResult out = run(dir, copy);
  ASSERT_EQ(out.exitStatus, 0) << out.output;
  const RunResult compared =
      run(dir, {"python3", TALVIK_ROUND_TRIP_CHECKER, expected, "copy.json"}, ToolKind::kPlain);
  EXPECT_EQ(compared.exitStatus, 0) << compared.output;
}

TEST(OgrWriteTest, ACopyOfAGraticuleIsTheSameBytes) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
  const RunResult copy =
      run(dir, {"ogr2ogr", "-f", "SEGDB", "-dsco", "TITLE=GRID1", "COPY.NDX", "GRID1.NDX"});
  ASSERT_EQ(copy.exitStatus, 0) << copy.output;
  EXPECT_EQ(copy.output, "");
  EXPECT_EQ(dir.contents("COPY.NDX"), dir.contents("GRID1.NDX"));
  EXPECT_EQ(dir.contents("COPY.LSF"), dir.contents("GRID1.LSF"));
}

// Lines, multi-lines, polygons with holes, multipolygons, a collection, Z,
// empty and null geometries; decimals that binary fractions do not hold.
constexpr const char* kSource = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"code": 3, "name": "a"},
 "geometry": {"type": "LineString", "coordinates": [[1.5, 2.25], [3.1, 4.7], [-0.1, 0.3]]}},
{"type": "Feature", "properties": {"code": 4.5},
 "geometry": {"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]], [[5.55, 6], [7, 8.123456789012345], [9, 10]]]}},
{"type": "Feature", "properties": {"code": -2},
 "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]], [[2, 2], [3, 2], [3, 3], [2, 2]]]}},
{"type": "Feature", "properties": {}, "geometry": null},
{"type": "Feature", "properties": {"code": 1},
 "geometry": {"type": "LineString", "coordinates": [[-179.99, -89.5, 12], [179.25, 89.875, 13]]}},
{"type": "Feature", "properties": {"code": 7},
 "geometry": {"type": "LineString", "coordinates": []}},
{"type": "Feature", "properties": {"code": 8},
 "geometry": {"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [1, 1]}, {"type": "LineString", "coordinates": [[0.3, 0.7], [0.1, 0.2]]}]}},
{"type": "Feature", "properties": {"code": 0.25},
 "geometry": {"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0], [1, 1], [0, 0]]], [[[5, 5], [6, 5], [6, 6], [5, 5]], [[5.1, 5.1], [5.2, 5.1], [5.2, 5.2], [5.1, 5.1]]]]}}
]})";

TEST(OgrWriteTest, GeoJsonThroughADataBaseComesBackExactly) {
  TempDir dir;
  dir.write("coast.geojson", kSource);
  const RunResult in = run(dir, {"ogr2ogr", "-f", "SEGDB", "COAST.NDX", "coast.geojson"});
  ASSERT_EQ(in.exitStatus, 0) << in.output;
  EXPECT_THAT(in.output, AllOf(HasSubstr("Z and M values are dropped"),
                               HasSubstr("feature #4 (in the order given) is skipped: it has no "
                                         "geometry, or an empty one"),
                               HasSubstr("fields not stored (a segment data base keeps a code "
                                         "and two aux values for each segment): name")));
#ifdef TALVIK_DB_PROGRAM
  const RunResult checked = check(dir, "COAST");
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_EQ(checked.output, "");
#endif
  expectSameLines(dir, "coast.geojson", "COAST.NDX");

  // A data base copied into another keeps everything: the same bytes.
  const RunResult again =
      run(dir, {"ogr2ogr", "-f", "SEGDB", "-dsco", "TITLE=coast", "AGAIN.NDX", "COAST.NDX"});
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  EXPECT_EQ(dir.contents("AGAIN.NDX"), dir.contents("COAST.NDX"));
  EXPECT_EQ(dir.contents("AGAIN.LSF"), dir.contents("COAST.LSF"));
}

TEST(OgrWriteTest, AProjectedLayerIsWrittenInLongitudeAndLatitude) {
  TempDir dir;
  dir.write("utm.geojson", R"({"type": "FeatureCollection",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32613"}},
"features": [{"type": "Feature", "properties": {"code": 2},
 "geometry": {"type": "LineString", "coordinates": [[500000, 4430000], [510000.5, 4440000.25], [520000, 4420000]]}}]})");
  const RunResult in = run(dir, {"ogr2ogr", "-f", "SEGDB", "UTM.NDX", "utm.geojson"});
  ASSERT_EQ(in.exitStatus, 0) << in.output;
  const RunResult expected = run(dir, {"ogr2ogr", "-f", "GeoJSON", "-t_srs", "EPSG:4326", "-lco",
                                       "SIGNIFICANT_FIGURES=17", "expected.json", "utm.geojson"});
  ASSERT_EQ(expected.exitStatus, 0) << expected.output;
  expectSameLines(dir, "expected.json", "UTM.NDX");
}

TEST(OgrWriteTest, APointLayerIsRefused) {
  TempDir dir;
  dir.write("towns.geojson", R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}}]})");
  const RunResult in = run(dir, {"ogr2ogr", "-f", "SEGDB", "TOWNS.NDX", "towns.geojson"});
  EXPECT_NE(in.exitStatus, 0);
  EXPECT_THAT(in.output, HasSubstr("layer towns: a segment data base holds lines and rings, not "
                                   "Point geometries"));
}

// A layer without a geometry field, from every source that has one, is
// refused with the reason (it used to take the host down).
TEST(OgrWriteTest, ALayerWithoutAGeometryFieldIsRefused) {
  struct TableCase {
    const char* label;
    std::vector<std::string> convert;  // ogr2ogr's arguments after -f SEGDB TABLE.NDX
    const char* layer;
  };
  TempDir dir;
  dir.write("towns.csv", "name,code\nNorth,1\nSouth,2\n");
  dir.write("lines.geojson", R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"code": 1}, "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}}]})");
  const RunResult table = run(dir, {"ogr2ogr", "-f", "GPKG", "towns.gpkg", "towns.csv"});
  ASSERT_EQ(table.exitStatus, 0) << table.output;
  const std::vector<TableCase> cases = {
      {"a CSV file of attributes", {"towns.csv"}, "towns"},
      {"a GeoPackage attribute table", {"towns.gpkg"}, "towns"},
      {"-nlt NONE", {"-nlt", "NONE", "lines.geojson"}, "lines"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> arguments = {"ogr2ogr", "-f", "SEGDB", "TABLE.NDX"};
    arguments.insert(arguments.end(), c.convert.begin(), c.convert.end());
    const RunResult in = run(dir, arguments);
    EXPECT_EQ(in.exitStatus, 1) << in.output;
    EXPECT_THAT(in.output, HasSubstr(std::string("SEGDB: layer ") + c.layer +
                                     " has no geometry field: a segment data base holds lines "
                                     "and rings"));
    std::remove(dir.file("TABLE.NDX").c_str());
    std::remove(dir.file("TABLE.LSF").c_str());
  }
}

// New York's boroughs in US feet (EPSG:2263): lines along Manhattan.
constexpr const char* kFeet = R"({"type": "FeatureCollection",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::2263"}},
"features": [{"type": "Feature", "properties": {"code": 5},
 "geometry": {"type": "LineString", "coordinates": [[987000.5, 200000], [990000, 210000.25], [995000, 215000]]}}]})";
// Lines in NAD 27 longitude and latitude (EPSG:4267).
constexpr const char* kNad27 = R"({"type": "FeatureCollection",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::4267"}},
"features": [{"type": "Feature", "properties": {"code": 6},
 "geometry": {"type": "LineString", "coordinates": [[-105.5, 40.25], [-105.25, 40.5]]}}]})";

// What is appended is transformed to the data base's coordinate system, by
// a layer of its own or through the data base's layer (-nln): WGS 84, or
// the system the open option SRS names, where features in that system are
// taken as they are.
TEST(OgrWriteTest, AppendsAreTransformedToTheDataBasesSystem) {
  struct AppendCase {
    const char* label;
    std::vector<std::string> options;  // of ogr2ogr -update -append
    const char* source;
    const char* target;  // the system the lines are expected in ("": as given)
  };
  const std::vector<AppendCase> cases = {
      {"US feet", {}, "feet.geojson", "EPSG:4326"},
      {"US feet into the data base's layer", {"-nln", "GRID1"}, "feet.geojson", "EPSG:4326"},
      {"NAD 27 into WGS 84", {}, "nad27.geojson", "EPSG:4326"},
      {"NAD 27 into a NAD 27 data base", {"-doo", "SRS=EPSG:4267"}, "nad27.geojson", ""},
      {"NAD 27 into a NAD 27 data base's layer", {"-doo", "SRS=EPSG:4267", "-nln", "GRID1"},
       "nad27.geojson", ""},
      {"US feet into a NAD 27 data base", {"-doo", "SRS=EPSG:4267"}, "feet.geojson", "EPSG:4267"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const RunResult talvik = runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
    ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
    dir.write("feet.geojson", kFeet);
    dir.write("nad27.geojson", kNad27);
    std::vector<std::string> append = {"ogr2ogr", "-update", "-append"};
    append.insert(append.end(), c.options.begin(), c.options.end());
    append.insert(append.end(), {"GRID1.NDX", c.source});
    const RunResult in = run(dir, append);
    ASSERT_EQ(in.exitStatus, 0) << in.output;
    EXPECT_EQ(in.output.find("beyond longitude"), std::string::npos) << in.output;
    std::string expected = c.source;
    if (*c.target != '\0') {
      const RunResult transformed =
          run(dir, {"ogr2ogr", "-f", "GeoJSON", "-t_srs", c.target, "-lco",
                    "SIGNIFICANT_FIGURES=17", "expected.json", c.source});
      ASSERT_EQ(transformed.exitStatus, 0) << transformed.output;
      expected = "expected.json";
    }
    expectSameLines(dir, expected, "GRID1.NDX", "segment > 12");
  }
}

// Every column of a CSV file is text: a code column gives the numbers it
// holds, and a word in it fails its feature by name.
TEST(OgrWriteTest, ACsvCodeColumnGivesItsNumbers) {
  TempDir dir;
  dir.write("lines.csv",
            "WKT,code,aux2\n\"LINESTRING (1 2,3 4)\",7,2.5\n\"LINESTRING (5 6,7 8)\",-1.25,\n");
  const RunResult in = run(dir, {"ogr2ogr", "-f", "SEGDB", "LINES.NDX", "lines.csv"});
  ASSERT_EQ(in.exitStatus, 0) << in.output;
  const RunResult read = run(dir, {"ogrinfo", "-ro", "-al", "-q", "LINES.NDX"});
  EXPECT_THAT(linesOf(read.output),
              ::testing::IsSupersetOf({"  code (Real) = 7", "  aux2 (Real) = 2.5",
                                       "  code (Real) = -1.25", "  aux2 (Real) = 0"}))
      << read.output;

  dir.write("words.csv", "WKT,code\n\"LINESTRING (1 2,3 4)\",7\n\"LINESTRING (5 6,7 8)\",coast\n");
  const RunResult words = run(dir, {"ogr2ogr", "-f", "SEGDB", "WORDS.NDX", "words.csv"});
  EXPECT_EQ(words.exitStatus, 1);
  EXPECT_THAT(words.output, HasSubstr("SEGDB: feature #2 (in the order given): field code (the "
                                      "code) holds 'coast', which is not a number"));
}

// What the data base does not keep is said as a warning, and the
// conversion succeeds: a title cut short, fields not stored, a feature
// without a geometry skipped, a name that old readers cannot open.
TEST(OgrWriteTest, WhatIsNotKeptIsWarnedOf) {
  TempDir dir;
  dir.write("Coastlines of the north.geojson", kSource);
  const RunResult in =
      run(dir, {"ogr2ogr", "-f", "SEGDB", "coast.ndx", "Coastlines of the north.geojson"});
  ASSERT_EQ(in.exitStatus, 0) << in.output;
  EXPECT_THAT(
      in.output,
      AllOf(HasSubstr("Warning 1: SEGDB: coast.ndx names a data base that MS-DOS-era programs "
                      "cannot open"),
            HasSubstr("Warning 1: SEGDB: the layer name 'Coastlines of the north' is cut to the "
                      "16 characters of a title: 'Coastlines of th'"),
            HasSubstr("Warning 1: SEGDB: layer Coastlines of the north: fields not stored (a "
                      "segment data base keeps a code and two aux values for each segment): name"),
            HasSubstr("Warning 1: SEGDB: feature #4 (in the order given) is skipped: it has no "
                      "geometry, or an empty one"),
            Not(HasSubstr("ERROR"))));
}

// A creation refused by the system says why: a folder closed to the user
// (tests run as root, so the user is another one) or a name too long, not
// that the data base exists already.
TEST(OgrWriteTest, ARefusedCreationSaysWhy) {
  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.write("lines.geojson", kSource);
  ASSERT_EQ(mkdir(dir.file("closed").c_str(), 0700), 0);
  const std::string plugins = pluginCopy(dir);
  struct RefusalCase {
    std::string name;
    const char* reason;
  };
  for (const RefusalCase& c :
       {RefusalCase{"closed/LINES.NDX",
                    "closed/LINES.NDX cannot be created: Path/File access error (failure 75): "
                    "Permission denied"},
        RefusalCase{std::string(300, 'L') + ".NDX",
                    ".NDX cannot be created: Bad file name (failure 64): File name too long"}}) {
    SCOPED_TRACE(c.reason);
    const RunResult in = runToEnd({.program = "ogr2ogr",
                                   .arguments = {"-f", "SEGDB", c.name, "lines.geojson"},
                                   .workingDir = dir.path(),
                                   .deadline = std::chrono::minutes(1),
                                   .asUser = 65534,
                                   .environment = gdalEnvironment(plugins)});
    EXPECT_EQ(in.exitStatus, 1);
    EXPECT_THAT(in.output, AllOf(HasSubstr(c.reason), Not(HasSubstr("exists already"))));
  }
}

// `lines` features of 100 points each: 1,600 bytes of coordinate records.
std::string manyLines(int lines) {
  std::string source = R"({"type": "FeatureCollection", "features": [)";
  for (int line = 0; line < lines; ++line) {
    source += line == 0 ? "" : ",";
    source += R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )"
              R"("coordinates": [)";
    for (int point = 0; point < 100; ++point) {
      source += (point == 0 ? "[" : ",[") + std::to_string(point * 0.01) + "," +
                std::to_string(line * 0.01) + "]";
    }
    source += "]}}";
  }
  return source + "]}";
}

// A file size limit is a full medium to the writer: the records stop
// mid-way (beyond the first megabyte the buffers hand on), or the records
// are in but the final header cannot follow them.
TEST(OgrWriteTest, AFullMediumDuringACreationLeavesNoFiles) {
  struct Case {
    int lines;  // of 100 points: 1,600 bytes of coordinate records each
    const char* message;
  };
  for (const Case& c :
       {Case{1000, "writing a segment failed: Disk full (failure 61)"},
        Case{30, "the commit failed: Disk full (failure 61)"}}) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    dir.write("lines.geojson", manyLines(c.lines));
    // 40 KiB: what the provisional header and the records before it fill.
    const RunResult in = run(dir, {"bash", "-c",
                                   "trap '' XFSZ; ulimit -f 40; exec ogr2ogr -f SEGDB LINES.NDX "
                                   "lines.geojson"});
    EXPECT_NE(in.exitStatus, 0);
    EXPECT_THAT(in.output, HasSubstr(c.message));
    EXPECT_FALSE(dir.exists("LINES.NDX"));
    EXPECT_FALSE(dir.exists("LINES.LSF"));
  }
}

// The segments a data base holds, as ogrinfo counts them; -1 when it
// cannot be opened.
int segmentsOf(const TempDir& dir, const std::string& ndx) {
  const RunResult info = run(dir, {"ogrinfo", "-ro", "-so", "-al", ndx});
  const std::size_t at = info.output.find("Feature Count: ");
  if (info.exitStatus != 0 || at == std::string::npos) return -1;
  return std::stoi(info.output.substr(at + 15));
}

// Three lines, the second of them refused.
std::string withRefusedSecond(const std::string& coordinate, const std::string& code) {
  const std::string line = R"({"type": "Feature", "properties": {"code": CODE}, "geometry": )"
                           R"({"type": "LineString", "coordinates": [[X, 2], [3, 4]]}})";
  auto feature = [&](const std::string& x, const std::string& c) {
    std::string text = line;
    text.replace(text.find("CODE"), 4, c);
    text.replace(text.find('X'), 1, x);
    return text;
  };
  return R"({"type": "FeatureCollection", "features": [)" + feature("1", "1") + "," +
         feature(coordinate, code) + "," + feature("5", "3") + "]}";
}

// A conversion that stops on a refused feature leaves a new data base
// nowhere and an appended one as it was; with -skipfailures each refused
// feature goes alone; with -gt, the groups committed before the failure
// stay.
TEST(OgrWriteTest, AFailedConversionLeavesWhatItCommitted) {
  const struct Refusal {
    const char* label;
    const char* coordinate;
    const char* code;
  } refusals[] = {{"a NaN coordinate", "NaN", "2"},
                  {"a coordinate of 1e39", "1e39", "2"},
                  {"a code that no single holds", "1", "1e39"}};
  const struct Case {
    bool append;
    std::vector<std::string> options;
    int status;
    int segments;  // new: -1 for no data base; append: added to the 12 there
  } cases[] = {
      {false, {}, 1, -1},
      {false, {"-skipfailures"}, 0, 2},
      {false, {"-gt", "1"}, 1, 1},
      {true, {}, 1, 0},
      {true, {"-skipfailures"}, 0, 2},
  };
  for (const Refusal& r : refusals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.label) + (c.append ? ", appended" : ", new") +
                   (c.options.empty() ? "" : ", " + c.options.front()));
      TempDir dir;
      dir.write("lines.geojson", withRefusedSecond(r.coordinate, r.code));
      std::vector<std::string> command = {"ogr2ogr"};
      command.insert(command.end(), c.options.begin(), c.options.end());
      std::vector<std::uint8_t> index, coordinates;
      if (c.append) {
        const RunResult talvik = runProgram(
            {.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
        ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
        index = dir.contents("GRID1.NDX");
        coordinates = dir.contents("GRID1.LSF");
        command.insert(command.end(), {"-update", "-append", "GRID1.NDX", "lines.geojson"});
      } else {
        command.insert(command.end(), {"-f", "SEGDB", "LINES.NDX", "lines.geojson"});
      }
      const RunResult converted = run(dir, command);
      EXPECT_EQ(converted.exitStatus, c.status) << converted.output;
      if (!c.append) {
        EXPECT_EQ(dir.exists("LINES.NDX"), c.segments >= 0);
        EXPECT_EQ(dir.exists("LINES.LSF"), c.segments >= 0);
        if (c.segments >= 0) {
          EXPECT_EQ(segmentsOf(dir, "LINES.NDX"), c.segments);
        }
      } else if (c.segments == 0) {
        EXPECT_EQ(dir.contents("GRID1.NDX"), index);
        EXPECT_EQ(dir.contents("GRID1.LSF"), coordinates);
      } else {
        EXPECT_EQ(segmentsOf(dir, "GRID1.NDX"), 12 + c.segments);
      }
    }
  }
}

// A creation that ends well with nothing to store makes an empty data base;
// one whose layer is refused leaves no file.
TEST(OgrWriteTest, ACreationThatStoresNothing) {
  const struct Case {
    std::vector<std::string> options;
    int status;
    int segments;  // -1: no file
  } cases[] = {
      {{"-where", "code = 99"}, 0, 0},
      {{"-nlt", "POINT"}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    TempDir dir;
    dir.write("lines.geojson", withRefusedSecond("1", "2"));
    std::vector<std::string> command = {"ogr2ogr", "-f", "SEGDB"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.insert(command.end(), {"NONE.NDX", "lines.geojson"});
    const RunResult converted = run(dir, command);
    EXPECT_EQ(converted.exitStatus, c.status) << converted.output;
    EXPECT_EQ(dir.exists("NONE.NDX"), c.segments >= 0);
    EXPECT_EQ(dir.exists("NONE.LSF"), c.segments >= 0);
    if (c.segments >= 0) {
      EXPECT_EQ(segmentsOf(dir, "NONE.NDX"), c.segments);
    }
  }
}

// The counts and the box as talvik-db info shows them.
std::vector<std::string> infoLines(const std::string& output) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("segments:", 0) == 0 || line.rfind("points:", 0) == 0 ||
        line.rfind("header:", 0) == 0 || line.rfind("            ", 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(OgrWriteTest, AppendingToAGraticuleAddsUpTheCountsAndWidensTheCorners) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
  dir.write("coast.geojson", kSource);
  // A source layer of another name, then the data base's own layer by name.
  const RunResult first = run(dir, {"ogr2ogr", "-update", "-append", "GRID1.NDX", "coast.geojson"});
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  const RunResult second =
      run(dir, {"ogr2ogr", "-update", "-append", "-nln", "GRID1", "GRID1.NDX", "coast.geojson"});
  ASSERT_EQ(second.exitStatus, 0) << second.output;
#ifdef TALVIK_DB_PROGRAM
  const RunResult info = run(dir, {TALVIK_DB_PROGRAM, "info", "GRID1"}, ToolKind::kPlain);
  // 12 segments of the grid and 10 from each append; 83 records, and 33
  // points from each.
  EXPECT_THAT(infoLines(info.output),
              ::testing::IsSupersetOf({"segments:   32",
                                       "points:     144 in coordinate records 6 to 149",
                                       "header:     complete",
                                       "            -89.5 to 89.875, -179.99 to 179.25 (decimal "
                                       "degrees)"}))
      << info.output;
  const RunResult checked = check(dir, "GRID1");
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_EQ(checked.output, "");
#endif
  // The appended segments read back as the source's.
  expectSameLines(dir, "coast.geojson", "GRID1.NDX", "segment > 22");
}

TEST(OgrWriteTest, AnUnfinishedDataBaseIsRefusedForUpdate) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
  // The provisional header of a run that did not finish, in front of the records.
  std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
  const std::vector<std::uint8_t> provisional = {0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83};
  std::copy(provisional.begin(), provisional.end(), index.begin());
  dir.write("GRID1.NDX", std::string(index.begin(), index.end()));
  dir.write("coast.geojson", kSource);
  const RunResult append =
      run(dir, {"ogr2ogr", "-update", "-append", "GRID1.NDX", "coast.geojson"});
  EXPECT_NE(append.exitStatus, 0);
  EXPECT_THAT(append.output,
              AllOf(HasSubstr("provisional header (0 segments, last point record 5) in front of "
                              "further records"),
                    HasSubstr("not opened for update: the data base is not complete")));
  EXPECT_EQ(dir.contents("GRID1.NDX"), index);
}

// While talvik writes a data base it holds its lock; an append then fails
// at its first write and leaves the files alone. A talvik run that waits at
// the continue question holds nothing yet, so the lock is played by a
// program of our own that holds talvik's lock (F_OFD_SETLK) on GRID1.NDX.
TEST(OgrWriteTest, AnAppendIsRefusedWhileAnotherProgramHoldsTheLock) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
  dir.write("coast.geojson", kSource);
  const std::vector<std::uint8_t> before = dir.contents("GRID1.NDX");
  // (Under a sanitizer Python gets its runtime too, and would report its own
  // leaks at its end.)
  const RunResult append = run(
      dir, {"env", "ASAN_OPTIONS=detect_leaks=0", "python3", "-c",
            "import fcntl, struct, subprocess, sys\n"
            "f = open('GRID1.NDX', 'r+b')\n"
            "fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, 0, 0, 0))\n"
            "sys.exit(subprocess.run(['ogr2ogr', '-update', '-append', 'GRID1.NDX', "
            "'coast.geojson']).returncode)\n"});
  EXPECT_NE(append.exitStatus, 0);
  EXPECT_THAT(append.output,
              AllOf(HasSubstr("the data base cannot be written: another program (talvik, or a "
                              "GIS program through this driver) is writing the data base"),
                    Not(HasSubstr("Permission denied"))))
      << append.output;
  EXPECT_EQ(dir.contents("GRID1.NDX"), before);
}

// A refused append leaves both files byte for byte as they were: no
// provisional header, and the files cut back to their old lengths.
TEST(OgrWriteTest, AFailedAppendLeavesTheDataBaseAsItWas) {
  TempDir dir;
  const RunResult talvik =
      runProgram({.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
  ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
  const std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
  const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");
  dir.write("lines.geojson", manyLines(1000));
  const RunResult append = run(dir, {"bash", "-c",
                                     "trap '' XFSZ; ulimit -f 40; exec ogr2ogr -update -append "
                                     "GRID1.NDX lines.geojson"});
  EXPECT_NE(append.exitStatus, 0);
  EXPECT_THAT(append.output, HasSubstr("Disk full (failure 61)"));
  EXPECT_EQ(dir.contents("GRID1.NDX"), index);
  EXPECT_EQ(dir.contents("GRID1.LSF"), coordinates);
#ifdef TALVIK_DB_PROGRAM
  const RunResult checked = check(dir, "GRID1");
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
#endif
}

}  // namespace
}  // namespace talvik::e2e
