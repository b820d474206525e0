// GDAL's own driver test, test_ogrsf, read-only and with the full spatial
// filter test, on the example data base as talvik writes it and on a
// generic one (no grid: scattered segments of 1 to 17,000 points, codes and
// aux values of their own): every check passes without an error or a
// warning, among them the copy into GDAL's in-memory files by the data
// set's file list. Skipped where test_ogrsf could not be built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/ogr_SEGDB/segdb_tool_run.h"
#include "tests/support/generated_bytes.h"
#include "tests/support/generic_database.h"
#include "tests/support/program_run.h"
#include "tests/support/test_grids.h"

namespace talvik::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

TEST(TestOgrsfTest, EveryCheckPassesOnTheExampleAndOnAGenericDataBase) {
#ifndef TALVIK_TEST_OGRSF_PROGRAM
  GTEST_SKIP() << TALVIK_TEST_OGRSF_MISSING;
#else
  struct Case {
    const char* label;
    const char* name;
    test_support::DatabaseBytes bytes;
  };
  const Case cases[] = {
      {"example", "GRID1", test_support::generated({test_support::workedExample()})},
      {"generic", "LINES", test_support::genericDatabase()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string name = c.name;
    writeDatabase(dir, c.bytes, name);
    const std::vector<std::string> command = {TALVIK_TEST_OGRSF_PROGRAM, "-ro", "-fsf",
                                              name + ".NDX"};
    const RunResult run = runProgram({.program = command[0],
                                      .arguments = {command.begin() + 1, command.end()},
                                      .workingDir = dir.path(),
                                      .deadline = std::chrono::minutes(1),
                                      .environment = gdalEnvironment()});
    ASSERT_FALSE(run.timedOut) << commandLine(command);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    const std::vector<std::string> passed = {
        "INFO: Open of `" + name + ".NDX' using driver `SEGDB' successful.",
        "INFO: Testing layer " + name + ".", "INFO: Feature count verified.",
        "INFO: GetExtent() test passed.", "INFO: Random read test passed.",
        "INFO: TestVirtualIO successful."};
    EXPECT_THAT(lines, IsSupersetOf(passed)) << run.output;
    for (const char* bad : {"ERROR", "WARNING", "Warning", "FAILURE", "AddressSanitizer",
                            "runtime error"}) {
      EXPECT_THAT(lines, Not(Contains(HasSubstr(bad)))) << run.output;
    }
  }
#endif
}

}  // namespace
}  // namespace talvik::e2e
