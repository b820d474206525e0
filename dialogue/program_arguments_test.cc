/*
 * Checks the three outcomes of parseProgramArguments: running the dialogue, printing help or
 * version, and refusing. The version text is handed in by the helper, so the expected output does
 * not depend on the program's real version.
 */
#include "dialogue/program_arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace talvik {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

ProgramArguments parse(const std::vector<const char*>& arguments) {
  return parseProgramArguments(arguments, "talvik 9.9");
}

TEST(ProgramArgumentsTest, NoArgumentsRunTheDialogue) {
  const ProgramArguments parsed = parse({});
  EXPECT_TRUE(parsed.runDialogue);
  EXPECT_EQ(parsed.output, "");
  EXPECT_EQ(parsed.error, "");
}

TEST(ProgramArgumentsTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  for (const char* help : {"--help", "-h"}) {
    const ProgramArguments parsed = parse({help});
    EXPECT_FALSE(parsed.runDialogue);
    EXPECT_EQ(parsed.exitStatus, 0);
    EXPECT_THAT(parsed.output, StartsWith("Usage: talvik [--help | --version]\n"));
    EXPECT_THAT(parsed.output, HasSubstr("--version"));
    EXPECT_EQ(parsed.error, "");
  }
  const ProgramArguments version = parse({"--version"});
  EXPECT_FALSE(version.runDialogue);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output, "talvik 9.9\n");
}

// Covers words that are nearly right: matching is case-sensitive, so "--HELP" is refused, and "-v"
// is no short form of --version. An empty argument is refused as well and leaves two blanks in a
// row in the message.
TEST(ProgramArgumentsTest, AnythingElseIsRefusedWithOneLineAndStatusTwo) {
  struct Case {
    std::vector<const char*> arguments;
    // The word the message must name: the second one when the first is a known option, otherwise
    // the first.
    const char* named;
  } const cases[] = {
      {{"GRID1"}, "GRID1"},        {{"-v"}, "-v"},
      {{"--"}, "--"},              {{""}, ""},
      {{"--help", "x"}, "x"},      {{"--version", "--help"}, "--help"},
      {{"--HELP"}, "--HELP"},      {{"grid1", "--help"}, "grid1"},
  };
  for (const Case& c : cases) {
    const ProgramArguments parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.runDialogue) << c.named;
    EXPECT_EQ(parsed.exitStatus, kExitUsage) << c.named;
    EXPECT_EQ(parsed.output, "") << c.named;
    EXPECT_EQ(parsed.error, std::string("talvik: unexpected argument ") + c.named +
                                " (the dialogue takes no arguments; talvik --help shows the "
                                "usage)\n");
  }
}

}  // namespace
}  // namespace talvik
