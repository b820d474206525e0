// talvik's command line. The dialogue takes no arguments; --help (or -h)
// prints a short usage and --version the version, both on standard output
// with status 0. Anything else is refused with one line for standard error
// and status 2, before the terminal or any file is touched.
#ifndef TALVIK_DIALOGUE_PROGRAM_ARGUMENTS_H_
#define TALVIK_DIALOGUE_PROGRAM_ARGUMENTS_H_

#include <span>
#include <string>
#include <string_view>

namespace talvik {

inline constexpr int kExitUsage = 2;

struct ProgramArguments {
  bool runDialogue = false;  // no arguments: run the dialogue
  std::string output;        // for standard output: the usage or the version
  std::string error;         // for standard error: the refusal, one line
  int exitStatus = 0;        // when not running: 0, or kExitUsage after a refusal
};

// `arguments` without the program's name; `version` as "talvik 1.0".
ProgramArguments parseProgramArguments(std::span<const char* const> arguments,
                                       std::string_view version);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_PROGRAM_ARGUMENTS_H_
