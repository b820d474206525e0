/*
 * Turns argv into a ParsedCommandLine by building a CLI11 parser from the subcommand and format
 * tables, so that the help texts and the accepted words come from the same entries. CLI11 stores
 * what it reads in local variables and in the Command; only after a parse that threw nothing are
 * these resolved into table pointers and run set. The other ways out fill output or error and
 * leave run false, so a caller must look at run before it uses command.
 */
#include "inspect/command_line.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <vector>

namespace talvik {

namespace {

// "a", "a or b", "a, b or c" (with `last` as the final joint).
template <class Items, class Text>
std::string listed(const Items& items, Text text, const std::string& last) {
  std::string joined;
  const std::size_t count = std::size(items);
  std::size_t i = 0;
  for (const auto& item : items) {
    // With three items the second gets ", " (2 is not 3) and the third gets `last` (3 is 3); a
    // single item gets no joint at all.
    if (i > 0) joined += i + 1 == count ? last : ", ";
    joined += text(item);
    ++i;
  }
  return joined;
}

// "Write the segments as GeoJSON (or CSV)".
std::string descriptionOf(const Subcommand& subcommand) {
  std::string description(subcommand.description);
  if (subcommand.options == Subcommand::Options::kOutputAndFormat) {
    // The first format stands outside the brackets and the rest inside, so the table must hold at
    // least one entry.
    const std::span<const ExportFormat> formats = exportFormats();
    description += " as " + std::string(formats.front().title);
    if (formats.size() > 1) {
      description += " (or " +
                     listed(formats.subspan(1),
                            [](const ExportFormat& f) { return std::string(f.title); }, " or ") +
                     ")";
    }
  }
  return description;
}

// "geojson (RFC 7946, the default) or csv".
std::string formatHelp() {
  return listed(
      exportFormats(),
      [](const ExportFormat& format) {
        std::string note(format.note);
        // The default is recognised by its address, so defaultExportFormat() has to return a
        // reference to the table's own element; a copy would never match.
        if (&format == &defaultExportFormat()) {
          note += note.empty() ? "the default" : ", the default";
        }
        return std::string(format.name) + (note.empty() ? "" : " (" + note + ")");
      },
      " or ");
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const std::string& version) {
  ParsedCommandLine parsed;
  CLI::App app("Reads, checks, exports and draws a segment data base (NAME.NDX, NAME.LSF).",
               "talvik-db");
  app.set_version_flag("--version", version);
  app.require_subcommand(1);
  Command& command = parsed.command;
  // Starting from the default's name means the lookup after the parse also finds a format when
  // --format is absent or the subcommand does not offer it.
  std::string format(defaultExportFormat().name);
  std::vector<std::string> formatNames;
  for (const ExportFormat& f : exportFormats()) formatNames.emplace_back(f.name);
  std::vector<std::string> names;  // of a subcommand taking several
  // Pairs a CLI11 subcommand with its table entry, so that the one that was parsed can be traced
  // back.
  std::vector<std::pair<CLI::App*, const Subcommand*>> parsers;
  for (const Subcommand& subcommand : subcommands()) {
    CLI::App* sub = app.add_subcommand(std::string(subcommand.name), descriptionOf(subcommand));
    if (subcommand.severalNames) {
      sub->add_option("NAME", names,
                      "The data bases, drawn in this order: NAME.NDX and NAME.LSF each (grid1, "
                      "GRID1 and GRID1.NDX are the same)")
          ->required();
    } else {
      sub->add_option("NAME", command.name,
                      "The data base: NAME.NDX and NAME.LSF (grid1, GRID1 and GRID1.NDX are the "
                      "same)")
          ->required();
    }
    if (subcommand.options != Subcommand::Options::kNone) {
      sub->add_option("-o", command.output, "Write to FILE instead of standard output")
          ->option_text("FILE");
    }
    if (subcommand.options == Subcommand::Options::kOutputAndFormat) {
      // The check turns unknown names into a usage error during the parse, so only names from the
      // table reach findExportFormat below.
      sub->add_option("--format", format, formatHelp())->check(CLI::IsMember(formatNames));
    }
    parsers.emplace_back(sub, &subcommand);
  }

  // CLI11 takes an unknown first word for a stray argument and asks for a
  // command; say what it is instead.
  if (argc >= 2 && argv[1][0] != '-' && findSubcommand(argv[1]) == nullptr) {
    parsed.error = std::string("talvik-db: unknown command ") + argv[1] + " (the commands are " +
                   listed(
                       subcommands(),
                       [](const Subcommand& s) { return std::string(s.name); }, " and ") +
                   ")\n";
    parsed.exitStatus = kExitUsage;
    return parsed;
  }
  try {
    // Help and version requests arrive as exceptions derived from CLI::ParseError, so their
    // handlers must stand before the general one, or they would end as usage errors.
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
  for (const auto& [sub, subcommand] : parsers) {
    // require_subcommand(1) lets exactly one subcommand through, so this assignment happens once.
    if (sub->parsed()) command.subcommand = subcommand;
  }
  command.format = findExportFormat(format);
  // Filled only by a subcommand that takes several names: coast, grid1, dense becomes name coast
  // and more {grid1, dense}. Otherwise CLI11 has already stored command.name.
  if (!names.empty()) {
    command.name = names.front();
    command.more.assign(names.begin() + 1, names.end());
  }
  return parsed;
}

// Puts name back in front of more, which restores the order given on the command line.
std::vector<std::string> Command::names() const {
  std::vector<std::string> all{name};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

}  // namespace talvik
