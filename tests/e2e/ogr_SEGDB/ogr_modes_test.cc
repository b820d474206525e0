// What each of ogr2ogr's modes does to an existing data base written by the
// built talvik, through the built plugin: a new data base over it replaces
// it, -update -append appends (whatever -nln names), -update alone is
// refused as GDAL refuses it for every format, -overwrite replaces; while
// another program holds talvik's lock on the data base, every replace is
// refused and the data base stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ogr_SEGDB/segdb_tool_run.h"
#include "tests/support/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::HasSubstr;

// Three segments: a line and a multi-line of two parts.
constexpr const char* kCoast = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"code": 3},
 "geometry": {"type": "LineString", "coordinates": [[1.5, 2.25], [3.1, 4.7]]}},
{"type": "Feature", "properties": {"code": 4},
 "geometry": {"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]], [[5, 6], [7, 8]]]}}
]})";

// Runs the rest of its arguments while holding talvik's lock (F_OFD_SETLK,
// exclusive, on the whole file) on both files of GRID1, as a talvik run
// writing them does; ends with their status. (Under a sanitizer Python gets
// its runtime too, and would report its own leaks at its end.)
const std::vector<std::string> kHoldingTheLock = {
    "env", "ASAN_OPTIONS=detect_leaks=0", "python3", "-c",
    "import fcntl, struct, subprocess, sys\n"
    "held = [open(name, 'r+b') for name in ('GRID1.NDX', 'GRID1.LSF')]\n"
    "for f in held:\n"
    "    fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, 0, 0, 0))\n"
    "sys.exit(subprocess.run(sys.argv[1:]).returncode)\n"};

constexpr const char* kWriting =
    "another program (talvik, or a GIS program through this driver) is writing the data base; "
    "nothing was changed";

// The feature count ogrinfo gives for GRID1; -1 when it gives none.
int featureCount(const TempDir& dir) {
  const RunResult info = run(dir, {"ogrinfo", "-ro", "-so", "-al", "GRID1.NDX"});
  for (const std::string& line : linesOf(info.output)) {
    if (line.rfind("Feature Count: ", 0) == 0) return std::stoi(line.substr(15));
  }
  return -1;
}

struct ModeCase {
  const char* label;
  std::vector<std::string> mode;  // ogr2ogr's options before the data base and the source
  bool locked;                    // another program holds the data base
  bool succeeds;
  int segments;         // what the data base holds then: 12 as talvik wrote it
  const char* message;  // found in the output; "" for none
};

TEST(OgrModesTest, EachModeReplacesAppendsOrIsRefusedAsItSays) {
  const ModeCase cases[] = {
      {"a new data base over it", {"-f", "SEGDB"}, false, true, 3, ""},
      {"the same while another program writes it", {"-f", "SEGDB"}, true, false, 12, kWriting},
      {"-update -append", {"-update", "-append"}, false, true, 15, ""},
      {"-update -append -nln GRID1", {"-update", "-append", "-nln", "GRID1"}, false, true, 15, ""},
      {"-update -append -nln other", {"-update", "-append", "-nln", "other"}, false, true, 15, ""},
      {"-update without -append", {"-update"}, false, false, 12,
       "already exists, and -append not specified"},
      {"-overwrite", {"-overwrite"}, false, true, 3, ""},
      {"-overwrite while another program writes it", {"-overwrite"}, true, false, 12, kWriting},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const RunResult talvik = runProgram(
        {.workingDir = dir.path(), .input = readText(TALVIK_EXAMPLES_DIR "/grid1.txt")});
    ASSERT_EQ(talvik.exitStatus, 0) << talvik.output;
    const std::vector<std::uint8_t> index = dir.contents("GRID1.NDX");
    const std::vector<std::uint8_t> coordinates = dir.contents("GRID1.LSF");
    dir.write("coast.geojson", kCoast);
    std::vector<std::string> command = c.locked ? kHoldingTheLock : std::vector<std::string>{};
    command.push_back("ogr2ogr");
    command.insert(command.end(), c.mode.begin(), c.mode.end());
    command.insert(command.end(), {"GRID1.NDX", "coast.geojson"});
    const RunResult done = run(dir, command);
    EXPECT_EQ(done.exitStatus == 0, c.succeeds) << done.output;
    EXPECT_THAT(done.output, HasSubstr(c.message));
    EXPECT_EQ(featureCount(dir), c.segments);
    if (c.segments == 12) {
      EXPECT_EQ(dir.contents("GRID1.NDX"), index);
      EXPECT_EQ(dir.contents("GRID1.LSF"), coordinates);
    }
#ifdef TALVIK_DB_PROGRAM
    const RunResult checked = run(dir, {TALVIK_DB_PROGRAM, "check", "GRID1"}, ToolKind::kPlain);
    EXPECT_EQ(checked.exitStatus, 0) << checked.output;
#endif
  }
}

}  // namespace
}  // namespace talvik::e2e
