// talvik-db's commands over the platform's files and output, given as
// interfaces: the whole program but for its entry point (main.cc), which
// makes the real ones.
//
// Exit statuses: 0 done (check: no error found); 1 check found an error, or
// the output could not be written or created (the message names it and the
// system's reason), or -o or standard output is a file of the data base
// itself; 3 the data base cannot be read (the message names the
// file and the reason), or some of its segments could not be read and were
// left out of an export or picture (each named), or an export or picture
// met what check calls an error in the header or an index entry (each
// named, after what can be read is written). Usage errors (2) are the
// command line's.
#ifndef TALVIK_INSPECT_RUN_COMMAND_H_
#define TALVIK_INSPECT_RUN_COMMAND_H_

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "database/files/readable_file.h"
#include "inspect/output_sink.h"
#include "inspect/subcommands.h"

namespace talvik {

inline constexpr int kExitFound = 1;         // check found an error
inline constexpr int kExitOutputFailed = 1;  // the output refused, or refused as the data base
inline constexpr int kExitUnreadable = 3;  // the data base cannot be read

struct ProgramStreams {
  OutputSink& out;  // standard output
  OutputSink& err;  // standard error
  bool errIsTerminal = false;
  bool outIsTerminal = false;
  // Creates (or empties) FILE for -o: a sink, or null with errno in `error`.
  // A named pipe is opened once a reader opens it: `waiting` is called
  // first when none has yet.
  std::function<std::unique_ptr<OutputSink>(const std::string& path, int& error,
                                            const std::function<void()>& waiting)>
      createOutput;
  // Whether two paths name one existing file (so that -o never empties the
  // data base being read).
  std::function<bool(const std::string& a, const std::string& b)> sameFile;
  // Whether standard output is the existing file `path` (so that output
  // never goes over the data base being read, whatever the shell opened).
  std::function<bool(const std::string& path)> isStandardOutput;
};

// Runs command.subcommand.
int runCommand(const Command& command, ReadableFiles& files, ProgramStreams& streams);

// The subcommand table, in the order of the help.
std::span<const Subcommand> subcommands();
// Null for a word that names no subcommand.
const Subcommand* findSubcommand(std::string_view name);

// The subcommands of the table.
int runInfo(const Command& command, ReadableFiles& files, ProgramStreams& streams);
int runCheck(const Command& command, ReadableFiles& files, ProgramStreams& streams);
int runExport(const Command& command, ReadableFiles& files, ProgramStreams& streams);
int runSvg(const Command& command, ReadableFiles& files, ProgramStreams& streams);

}  // namespace talvik

#endif  // TALVIK_INSPECT_RUN_COMMAND_H_
