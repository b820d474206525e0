// Runs one of GDAL's programs (ogrinfo, ogr2ogr) as a child process with
// GDAL_DRIVER_PATH at the freshly built plugin, its output captured, under a
// deadline. In a sanitizer build the sanitizer runtime is preloaded, since
// GDAL's programs are not built with it and the plugin needs it loaded first.
#ifndef TALVIK_TESTS_SUPPORT_TOOL_RUN_H_
#define TALVIK_TESTS_SUPPORT_TOOL_RUN_H_

#include <string>
#include <vector>

namespace talvik::e2e {

struct ToolRun {
  bool timedOut = false;
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
  std::string output;   // standard output and standard error together
};

// What the child's environment is given.
enum class ToolKind {
  kGdal,   // one of GDAL's programs: GDAL_DRIVER_PATH, and the sanitizer runtime
  kPlain,  // any other program (python3): the environment as it is
};

// Runs `arguments` (the program's name first, looked up in PATH) in
// `directory`.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& directory,
                ToolKind kind = ToolKind::kGdal);

// "ogrinfo -ro -al -so GRID1.NDX" and the like, for messages.
std::string commandLine(const std::vector<std::string>& arguments);

}  // namespace talvik::e2e

#endif  // TALVIK_TESTS_SUPPORT_TOOL_RUN_H_
