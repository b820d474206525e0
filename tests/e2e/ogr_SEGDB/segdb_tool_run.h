// What the driver's end-to-end tests share: a data base's files put into a
// test folder, and a run of a program that must end by itself, without a
// signal and without a sanitizer's report.
#ifndef TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_
#define TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/generated_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/tool_run.h"

namespace talvik::e2e {

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// NAME.NDX and NAME.LSF in `dir`.
inline void writeDatabase(const TempDir& dir, const test_support::DatabaseBytes& bytes,
                          const std::string& name = "GRID1") {
  writeBytes(dir.file(name + ".NDX"), bytes.index);
  writeBytes(dir.file(name + ".LSF"), bytes.coordinates);
}

inline ToolRun run(const TempDir& dir, const std::vector<std::string>& arguments,
                   ToolKind kind = ToolKind::kGdal) {
  using ::testing::AllOf;
  using ::testing::HasSubstr;
  using ::testing::Not;
  ToolRun done = runTool(arguments, dir.path(), kind);
  EXPECT_FALSE(done.timedOut) << commandLine(arguments);
  EXPECT_EQ(done.signal, 0) << commandLine(arguments) << "\n" << done.output;
  EXPECT_THAT(done.output, AllOf(Not(HasSubstr("AddressSanitizer")), Not(HasSubstr("runtime error"))))
      << commandLine(arguments);
  return done;
}

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_
