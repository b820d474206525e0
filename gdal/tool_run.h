// Runs one of GDAL's programs (ogrinfo, ogr2ogr) as a child process with
// GDAL_DRIVER_PATH at the freshly built plugin, its output captured, under a
// deadline. In a sanitizer build the sanitizer runtime is preloaded, since
// GDAL's programs are not built with it and the plugin needs it loaded first.
#ifndef TALVIK_GDAL_TOOL_RUN_H_
#define TALVIK_GDAL_TOOL_RUN_H_

#include <string>
#include <vector>

namespace talvik::e2e {

struct ToolRun {
  bool timedOut = false;
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
  std::string output;   // standard output and standard error together
};

// Runs `arguments` (the program's name first, looked up in PATH) in
// `directory`.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& directory);

// "ogrinfo -ro -al -so GRID1.NDX" and the like, for messages.
std::string commandLine(const std::vector<std::string>& arguments);

}  // namespace talvik::e2e

#endif  // TALVIK_GDAL_TOOL_RUN_H_
