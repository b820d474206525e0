/*
 * Keeps constant tables behind the words of the command line and finds an entry by its exact name.
 * Both lookups go through findByName and return a pointer into a table, valid for the whole run,
 * or null for an unknown word.
 */
#include "inspect/subcommands.h"

#include <algorithm>
#include <iterator>

#include "inspect/csv_export.h"
#include "inspect/geojson_export.h"
#include "inspect/run_command.h"

namespace talvik {

namespace {

// Gives each writer type a function with the signature of ExportFormat::makeWriter, so that a
// table entry can hold a plain function pointer.
template <class Writer>
std::unique_ptr<ExportWriter> make(OutputSink& out) {
  return std::make_unique<Writer>(out);
}

// defaultExportFormat returns the first entry, so a new order here also changes the default.
constexpr ExportFormat kExportFormats[] = {
    {"geojson", "GeoJSON", "RFC 7946", make<GeoJsonExport>},
    {"csv", "CSV", "", make<CsvExport>},
};

constexpr Subcommand kSubcommands[] = {
    {"info", "Show the title, box, counts and files", Subcommand::Options::kNone, false, runInfo},
    {"check", "Check the data base; exit 1 on an error", Subcommand::Options::kNone, false,
     runCheck},
    {"export", "Write the segments", Subcommand::Options::kOutputAndFormat, false, runExport},
    {"svg", "Draw the data base, or several on one frame, as an SVG picture",
     Subcommand::Options::kOutput, true, runSvg},
};

template <class Entry>
const Entry* findByName(std::span<const Entry> entries, std::string_view name) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.name == name; });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

std::span<const ExportFormat> exportFormats() { return kExportFormats; }

const ExportFormat& defaultExportFormat() { return kExportFormats[0]; }

const ExportFormat* findExportFormat(std::string_view name) {
  // The span is passed, not the array: Entry can be deduced from a span but not from a plain
  // array.
  return findByName(exportFormats(), name);
}

std::span<const Subcommand> subcommands() { return kSubcommands; }

const Subcommand* findSubcommand(std::string_view name) { return findByName(subcommands(), name); }

}  // namespace talvik
