// What the driver's end-to-end tests share: a data base's files put into a
// test folder, and a run of a program that must end by itself, without a
// signal and without a sanitizer's report. GDAL's programs get
// GDAL_DRIVER_PATH at the freshly built plugin and, in a sanitizer build,
// the sanitizer runtime preloaded: the plugin is built with it, GDAL's
// programs are not, and the runtime must be loaded before anything else.
#ifndef TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_
#define TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/generated_bytes.h"
#include "tests/support/program_run.h"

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

// What the child's environment is given.
enum class ToolKind {
  kGdal,   // one of GDAL's programs: GDAL_DRIVER_PATH, and the sanitizer runtime
  kPlain,  // any other program (talvik-db, python3): the environment as it is
};

// GDAL_DRIVER_PATH at `plugins`, and the sanitizer runtime.
inline std::vector<std::string> gdalEnvironment(const std::string& plugins = TALVIK_GDAL_PLUGIN_DIR) {
  return {"GDAL_DRIVER_PATH=" + plugins,
#ifdef TALVIK_SANITIZER_RUNTIME
          "LD_PRELOAD=" TALVIK_SANITIZER_RUNTIME,
#endif
  };
}

// A copy of the plugin in `dir`'s folder "plugins", for a child that runs as
// another user, who may not reach the build folder, wherever it lies.
inline std::string pluginCopy(const TempDir& dir) {
  const std::string plugins = dir.file("plugins");
  std::filesystem::create_directory(plugins);
  std::filesystem::permissions(plugins, std::filesystem::perms(0755));
  std::filesystem::copy_file(TALVIK_GDAL_PLUGIN_DIR "/ogr_SEGDB.so", plugins + "/ogr_SEGDB.so",
                             std::filesystem::copy_options::overwrite_existing);
  return plugins;
}

// Runs the child of `options` and expects it to end by itself, without a
// signal and without a sanitizer's report.
inline RunResult runToEnd(const RunOptions& options) {
  using ::testing::AllOf;
  using ::testing::HasSubstr;
  using ::testing::Not;
  std::vector<std::string> command = {options.program};
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  RunResult done = runProgram(options);
  EXPECT_FALSE(done.timedOut) << commandLine(command);
  EXPECT_EQ(done.signal, 0) << commandLine(command) << "\n" << done.output;
  EXPECT_THAT(done.output, AllOf(Not(HasSubstr("AddressSanitizer")), Not(HasSubstr("runtime error"))))
      << commandLine(command);
  return done;
}

// Runs `command` (the program's name first, looked up in PATH) in `dir`,
// for at most a minute, as runToEnd does.
inline RunResult run(const TempDir& dir, const std::vector<std::string>& command,
                     ToolKind kind = ToolKind::kGdal) {
  RunOptions options;
  options.program = command.at(0);
  options.arguments.assign(command.begin() + 1, command.end());
  options.workingDir = dir.path();
  options.deadline = std::chrono::seconds(60);
  if (kind == ToolKind::kGdal) options.environment = gdalEnvironment();
  return runToEnd(options);
}

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_E2E_OGR_SEGDB_SEGDB_TOOL_RUN_H_
