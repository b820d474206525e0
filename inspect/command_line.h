// talvik-db's command line, parsed with CLI11: the subcommands info, check,
// export and svg, each with the data base NAME; -o FILE for export and svg;
// --format geojson|csv for export; --help (also after a subcommand) and
// --version.
#ifndef TALVIK_INSPECT_COMMAND_LINE_H_
#define TALVIK_INSPECT_COMMAND_LINE_H_

#include <string>

namespace talvik {

struct Command {
  enum class Kind { kInfo, kCheck, kExport, kSvg };
  enum class Format { kGeoJson, kCsv };
  Kind kind = Kind::kInfo;
  std::string name;    // the data base name as given
  std::string output;  // -o FILE; empty: standard output
  Format format = Format::kGeoJson;
};

struct ParsedCommandLine {
  bool run = false;     // true: run `command`; false: print and exit
  Command command;
  std::string output;   // for standard output: the help or the version
  std::string error;    // for standard error: one line naming the usage error
  int exitStatus = 0;   // 0 after --help and --version, 2 after a usage error
};

inline constexpr int kExitUsage = 2;

// Never throws; CLI11's exceptions end here.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const std::string& version);

}  // namespace talvik

#endif  // TALVIK_INSPECT_COMMAND_LINE_H_
