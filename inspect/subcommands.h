// talvik-db's subcommands and export formats: the export format table, and
// what an entry of the subcommand table (run_command.h) and a command of it
// are; the command line (help, parsing, usage messages) and the runner both
// read them.
//
// A new export format is one entry in the format table (subcommands.cc) plus
// its ExportWriter; --format, its help and the export's description follow.
// A new subcommand is one entry in the subcommand table plus its run
// function (both in run_command.cc).
#ifndef TALVIK_INSPECT_SUBCOMMANDS_H_
#define TALVIK_INSPECT_SUBCOMMANDS_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/export_writer.h"
#include "inspect/output_sink.h"

namespace talvik {

struct Command;
struct ProgramStreams;
class ReadableFiles;

struct ExportFormat {
  std::string_view name;   // the word after --format
  std::string_view title;  // the format's name in the export's description: "GeoJSON"
  std::string_view note;   // in --format's help, in brackets after the name; may be empty
  std::unique_ptr<ExportWriter> (*makeWriter)(OutputSink& out);
};

// In the order of the help; the first is the default.
std::span<const ExportFormat> exportFormats();
const ExportFormat& defaultExportFormat();
// Null for a word that names no format.
const ExportFormat* findExportFormat(std::string_view name);

struct Subcommand {
  enum class Options {
    kNone,             // NAME only
    kOutput,           // NAME and -o FILE
    kOutputAndFormat,  // NAME, -o FILE and --format
  };
  std::string_view name;
  std::string_view description;  // export: followed by " as " and the formats
  Options options;
  bool severalNames;  // NAME may be given more than once
  // The whole subcommand: opens the data base named in `command`, reports,
  // and returns the exit status.
  int (*run)(const Command& command, ReadableFiles& files, ProgramStreams& streams);
};

// A subcommand of the table with its arguments, as the command line gives it.
struct Command {
  const Subcommand* subcommand = nullptr;  // an entry of subcommands(); set by a parse
  std::string name;                        // the data base name as given
  std::vector<std::string> more;           // svg: the further names, in order
  std::string output;                      // -o FILE; empty: standard output
  const ExportFormat* format = &defaultExportFormat();  // --format

  // Every data base name given, in order: name, then more.
  std::vector<std::string> names() const;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_SUBCOMMANDS_H_
