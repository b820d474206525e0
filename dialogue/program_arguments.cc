/*
 * Sorts the command line into three outcomes: run the dialogue, print a text with status 0, or
 * refuse with a message and kExitUsage. Nothing is printed here; the caller gets the texts and the
 * status in ProgramArguments.
 */
#include "dialogue/program_arguments.h"

namespace talvik {

namespace {

constexpr std::string_view kUsage =
    "Usage: talvik [--help | --version]\n"
    "\n"
    "Asks for a data base name, a title, a segment code, a geographic box and the\n"
    "spacings of its grid lines, and writes that latitude/longitude grid as the\n"
    "segment data base NAME.NDX and NAME.LSF. The answers come from the terminal,\n"
    "or line by line from a redirected standard input; the dialogue takes no\n"
    "arguments.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "The manual page talvik(1) describes the dialogue, the files and the exit\n"
    "statuses.\n";

}  // namespace

ProgramArguments parseProgramArguments(std::span<const char* const> arguments,
                                       std::string_view version) {
  ProgramArguments parsed;
  // Must come first, because front() on an empty span is undefined.
  if (arguments.empty()) {
    parsed.runDialogue = true;
    return parsed;
  }
  const std::string_view first = arguments.front();
  // The size test makes "--help x" fall through to the refusal instead of showing the help.
  if (arguments.size() == 1 && (first == "--help" || first == "-h")) {
    parsed.output = kUsage;
    return parsed;
  }
  if (arguments.size() == 1 && first == "--version") {
    parsed.output = std::string(version) + "\n";
    return parsed;
  }
  // The first word that is not understood: a second one after --help or
  // --version, or the first.
  const bool firstKnown = first == "--help" || first == "-h" || first == "--version";
  // A known first word here means at least two arguments, as the single ones have returned, so
  // arguments[1] exists. "--help x" names x, "grid1 --help" names grid1.
  const std::string_view refused = firstKnown ? std::string_view(arguments[1]) : first;
  parsed.error = "talvik: unexpected argument " + std::string(refused) +
                 " (the dialogue takes no arguments; talvik --help shows the usage)\n";
  parsed.exitStatus = kExitUsage;
  return parsed;
}

}  // namespace talvik
