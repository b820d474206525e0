#include "inspect/command_line.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace talvik {

namespace {

CLI::App* addCommand(CLI::App& app, const char* name, const char* description,
                     Command& command) {
  CLI::App* sub = app.add_subcommand(name, description);
  sub->add_option("NAME", command.name,
                  "The data base: NAME.NDX and NAME.LSF (grid1, GRID1 and GRID1.NDX are the same)")
      ->required();
  return sub;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const std::string& version) {
  ParsedCommandLine parsed;
  CLI::App app("Reads, checks, exports and draws a segment data base (NAME.NDX, NAME.LSF).",
               "talvik-db");
  app.set_version_flag("--version", version);
  app.require_subcommand(1);
  Command& command = parsed.command;
  CLI::App* info = addCommand(app, "info", "Show the title, box, counts and files", command);
  CLI::App* check = addCommand(app, "check", "Check the data base; exit 1 on an error", command);
  CLI::App* exporter =
      addCommand(app, "export", "Write the segments as GeoJSON (or CSV)", command);
  exporter->add_option("-o", command.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  std::string format = "geojson";
  exporter->add_option("--format", format, "geojson (RFC 7946, the default) or csv")
      ->check(CLI::IsMember({"geojson", "csv"}));
  CLI::App* svg = addCommand(app, "svg", "Draw the data base as an SVG picture", command);
  svg->add_option("-o", command.output, "Write to FILE instead of standard output")
      ->option_text("FILE");

  // CLI11 takes an unknown first word for a stray argument and asks for a
  // command; say what it is instead.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string word = argv[1];
    if (word != "info" && word != "check" && word != "export" && word != "svg") {
      parsed.error = "talvik-db: unknown command " + word +
                     " (the commands are info, check, export and svg)\n";
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::ostringstream out, err;
    parsed.exitStatus = app.exit(e, out, err);
    parsed.output = out.str();
    return parsed;
  } catch (const CLI::CallForVersion& e) {
    parsed.output = std::string(e.what()) + "\n";
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.error = "talvik-db: " + std::string(e.what()) + " (talvik-db --help shows the usage)\n";
    parsed.exitStatus = kExitUsage;
    return parsed;
  }
  parsed.run = true;
  command.kind = info->parsed()     ? Command::Kind::kInfo
                 : check->parsed()  ? Command::Kind::kCheck
                 : svg->parsed()    ? Command::Kind::kSvg
                                    : Command::Kind::kExport;
  command.format = format == "csv" ? Command::Format::kCsv : Command::Format::kGeoJson;
  return parsed;
}

}  // namespace talvik
