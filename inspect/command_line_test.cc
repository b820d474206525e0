/*
 * Feeds argument lists to parseCommandLine and checks the whole result: the command to run, or the
 * text and exit status to end with. The parse helper supplies the program name and a fixed version
 * string, so a test lists only the words a user would type. Some tests spell out the expected
 * words, while one walks the subcommand and format tables themselves and so covers new entries
 * without a change.
 */
#include "inspect/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvik {
namespace {

using ::testing::HasSubstr;

// Takes the vector by value so that the program name can be put in front as argv[0]. No null
// pointer follows the last argument, so argc is the only bound on the array.
ParsedCommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "talvik-db");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), "talvik-db 9.9");
}

// The info, check and svg rows expect geojson although they take no --format, because the format
// starts out as the default and is looked up whatever the subcommand.
TEST(CommandLineTest, EachCommandWithItsOptions) {
  struct Case {
    std::vector<const char*> arguments;
    const char* subcommand;
    const char* output;
    const char* format;
  } const cases[] = {
      {{"info", "grid1"}, "info", "", "geojson"},
      {{"check", "grid1"}, "check", "", "geojson"},
      {{"export", "grid1"}, "export", "", "geojson"},
      {{"export", "grid1", "-o", "g.json"}, "export", "g.json",
       "geojson"},
      {{"export", "--format", "csv", "grid1"}, "export", "", "csv"},
      {{"export", "grid1", "--format=geojson"}, "export", "",
       "geojson"},
      {{"svg", "grid1", "-o", "g.svg"}, "svg", "g.svg", "geojson"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = parse(c.arguments);
    // ASSERT rather than EXPECT, because after a failed parse the subcommand and format pointers
    // dereferenced below would be null.
    ASSERT_TRUE(parsed.run) << parsed.error;
    ASSERT_NE(parsed.command.subcommand, nullptr);
    EXPECT_EQ(parsed.command.subcommand->name, c.subcommand);
    EXPECT_EQ(parsed.command.name, "grid1");
    EXPECT_EQ(parsed.command.output, c.output);
    EXPECT_EQ(parsed.command.format->name, c.format);
  }
}

// The names stand on both sides of -o, which takes just one word, so the ones after m.svg must
// still be gathered as names behind coast.
TEST(CommandLineTest, SvgTakesSeveralNamesInTheirOrder) {
  const ParsedCommandLine parsed = parse({"svg", "coast", "-o", "m.svg", "grid1", "dense"});
  ASSERT_TRUE(parsed.run) << parsed.error;
  EXPECT_EQ(parsed.command.name, "coast");
  EXPECT_EQ(parsed.command.names(), (std::vector<std::string>{"coast", "grid1", "dense"}));
  EXPECT_EQ(parsed.command.output, "m.svg");
}

// A new entry in either table is on the command line and in the help with
// nothing else to add.
TEST(CommandLineTest, EveryTableEntryIsACommandLineWord) {
  const std::string help = parse({"--help"}).output;
  for (const Subcommand& subcommand : subcommands()) {
    const std::string name(subcommand.name);
    const ParsedCommandLine parsed = parse({name.c_str(), "grid1"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    // Compares addresses: the parsed command must point at the table's own entry, not at an equal
    // copy.
    EXPECT_EQ(parsed.command.subcommand, &subcommand);
    EXPECT_THAT(help, HasSubstr(std::string(subcommand.description)));
  }
  const std::string exportHelp = parse({"export", "--help"}).output;
  for (const ExportFormat& format : exportFormats()) {
    const std::string name(format.name);
    const ParsedCommandLine parsed = parse({"export", "grid1", "--format", name.c_str()});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.command.format, &format);
    EXPECT_THAT(exportHelp, HasSubstr(name));
    EXPECT_THAT(exportHelp, HasSubstr(std::string(format.title)));
  }
}

// The cases cover a missing command, an unknown one, too few and too many names, an option the
// subcommand does not have (check with -o), a format outside the table, an option without its
// value and an unknown option.
TEST(CommandLineTest, UsageErrorsAreOneLineAndStatusTwo) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"frobnicate", "grid1"},
      {"info"},
      {"info", "a", "b"},
      {"export", "a", "b"},
      {"svg"},
      {"check", "grid1", "-o", "x"},
      {"export", "grid1", "--format", "kml"},
      {"export", "grid1", "-o"},
      {"info", "grid1", "--verbose"},
  };
  for (const auto& arguments : cases) {
    const ParsedCommandLine parsed = parse(arguments);
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitStatus, kExitUsage);
    EXPECT_THAT(parsed.error, HasSubstr("talvik-db: "));
    // The first line break found must also be the last character, which proves both that the
    // message ends its line and that it is a single line.
    EXPECT_EQ(parsed.error.find('\n'), parsed.error.size() - 1) << parsed.error;
    EXPECT_EQ(parsed.output, "");
  }
}

// The whole message is compared, so a new subcommand or another order in the table changes the
// text expected here.
TEST(CommandLineTest, AnUnknownCommandIsNamed) {
  EXPECT_EQ(parse({"draw", "grid1"}).error,
            "talvik-db: unknown command draw (the commands are info, check, export and svg)\n");
}

TEST(CommandLineTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const ParsedCommandLine help = parse({"--help"});
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* command : {"info", "check", "export", "svg"}) {
    EXPECT_THAT(help.output, HasSubstr(command));
  }
  const ParsedCommandLine exportHelp = parse({"export", "--help"});
  EXPECT_EQ(exportHelp.exitStatus, 0);
  EXPECT_THAT(exportHelp.output, HasSubstr("--format"));
  const ParsedCommandLine version = parse({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output, "talvik-db 9.9\n");
}

}  // namespace
}  // namespace talvik
