// talvik-db's command line, parsed with CLI11: a subcommand of the table in
// run_command.h (info, check, export, svg), each with the data base NAME
// (svg with one or more);
// -o FILE and --format FORMAT where the table gives them; --help (also after
// a subcommand) and --version.
#ifndef TALVIK_INSPECT_COMMAND_LINE_H_
#define TALVIK_INSPECT_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "inspect/run_command.h"

namespace talvik {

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
