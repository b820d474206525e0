/*
 * Runs whole subcommands through runCommand against example data base files and checks the exit
 * status, the text on both outputs and the files created. A Session supplies the streams and the
 * platform's answers: a test sets its fields or replaces its files first, then calls run, which
 * takes the subcommand from the real table. The outputs gather text, so a Session serves one run,
 * and cases that loop make a new one each time.
 */
#include "inspect/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/example_reader.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test_support::Bytes;
using test_support::ExampleFiles;
using test_support::indexField;
using test_support::putDouble;
using test_support::putSingle;
using test_support::StringSink;

struct Session {
  ExampleFiles example;
  StringSink out, err;
  // The paths createOutput made a file for. The sinks belong to the command, which destroys them
  // before run returns, so afterwards only the keys may be looked at.
  std::map<std::string, StringSink*> created;
  // The errno createOutput fails with; 0 lets it succeed.
  int createRefusal = 0;
  bool namedPipe = false;          // FILE of -o waits for a reader
  std::string standardOutputFile;  // the file standard output is
  std::vector<std::unique_ptr<StringSink>> keep;

  // Both streams count as terminals unless told otherwise, so a progress line that should not
  // appear would show up in err.
  int run(std::string_view subcommand, std::string output = "", bool terminal = true) {
    Command command;
    command.subcommand = findSubcommand(subcommand);
    command.name = "grid1";
    command.output = std::move(output);
    ProgramStreams streams{out, err, terminal, terminal,
                           [&](const std::string& path, int& error,
                               const std::function<void()>& waiting)
                               -> std::unique_ptr<OutputSink> {
                             if (namedPipe) waiting();
                             if (createRefusal != 0) {
                               error = createRefusal;
                               return nullptr;
                             }
                             auto sink = std::make_unique<StringSink>();
                             created[path] = sink.get();
                             return sink;
                           },
                           [](const std::string& a, const std::string& b) {
                             // Stands for two spellings of one existing file, which comparing the
                             // strings alone would miss.
                             return a == b || (a == "./GRID1.LSF" && b == "GRID1.LSF");
                           },
                           [&](const std::string& path) { return path == standardOutputFile; }};
    return runCommand(command, example.files, streams);
  }
};

TEST(RunCommandTest, ADataBaseThatCannotBeReadIsStatusThreeWithTheSystemsReason) {
  for (const char* kind : {"info", "check", "export", "svg"}) {
    Session run;
    // The system's refusal is not a corrupt file, so check answers 3 here too instead of printing
    // a finding with status 1.
    run.example.files.refuseOpen("GRID1.NDX", ENOENT);
    EXPECT_EQ(run.run(kind), kExitUnreadable);
    EXPECT_EQ(run.err.text, "talvik-db: GRID1.NDX: No such file or directory\n");
    EXPECT_EQ(run.out.text, "");
  }
}

TEST(RunCommandTest, CheckIsZeroWithoutErrorsWarningsIncludedAndOneWithAnError) {
  // Records count from 1. The warning is put at byte 5 * 16 = 80 of the coordinates, five records
  // of 16 bytes in, hence record 6. The error makes segment 2, in index record 3, start at point
  // record 7, which is segment 1's last. Ten bytes cannot hold the header record, so opening fails
  // as corrupt, and runCheck prints that as a finding on standard output.
  struct Case {
    const char* name;
    void (*edit)(Bytes& index, Bytes& coordinates);
    int status;
    const char* firstLine;
  } const cases[] = {
      {"good", [](Bytes&, Bytes&) {}, 0, ""},
      {"warning only", [](Bytes&, Bytes& c) { putDouble(c, 5 * 16, 95.0); }, 0,
       "GRID1.LSF record 6: warning:"},
      {"error", [](Bytes& i, Bytes&) { putSingle(i, indexField(3, IndexEntryRecord::firstPointRecord), 7); },
       1, "GRID1.NDX record 3: error:"},
      {"too short to open", [](Bytes& i, Bytes&) { i.resize(10); }, 1, "GRID1.NDX: error:"},
  };
  for (const Case& c : cases) {
    Bytes index = test_support::exampleIndex(), coordinates = test_support::exampleCoordinates();
    c.edit(index, coordinates);
    Session run;
    run.example = ExampleFiles(index, coordinates);
    EXPECT_EQ(run.run("check"), c.status) << c.name;
    EXPECT_THAT(run.out.text, StartsWith(c.firstLine)) << c.name;
    EXPECT_EQ(run.err.text, "") << c.name;  // no progress for short work, even on a terminal
  }
}

TEST(RunCommandTest, RefusedOutputIsStatusOneWithItsReason) {
  {
    Session run;
    // The refusal is picked up when outputStatus flushes, so output that was partly written still
    // gives one message.
    run.out.refuseAfter = 100;
    run.out.refusal = EPIPE;
    // kExitFound and kExitOutputFailed are both 1, so either name checks this status.
    EXPECT_EQ(run.run("export"), kExitFound);
    EXPECT_EQ(run.err.text, "talvik-db: standard output: Broken pipe\n");
  }
  {
    Session run;
    run.createRefusal = EACCES;
    EXPECT_EQ(run.run("svg", "/x/grid1.svg"), kExitFound);
    EXPECT_EQ(run.err.text, "talvik-db: /x/grid1.svg: Permission denied\n");
  }
  {
    Session run;
    run.out.refuseAfter = 10;
    run.out.refusal = ENOSPC;
    EXPECT_EQ(run.run("info"), kExitFound);
    EXPECT_EQ(run.err.text, "talvik-db: standard output: No space left on device\n");
  }
}

TEST(RunCommandTest, TheDataBaseItselfIsNeverTheOutput) {
  for (const char* output : {"GRID1.NDX", "./GRID1.LSF"}) {
    Session run;
    EXPECT_EQ(run.run("export", output), kExitFound);
    // Creating the file would empty it, so the comparison with the data base's files has to come
    // before createOutput is called.
    EXPECT_EQ(run.created.size(), 0U);
    // The message repeats the path as given, then the data base's own name for it: "./GRID1.LSF:
    // is GRID1.LSF".
    EXPECT_THAT(run.err.text, StartsWith(std::string("talvik-db: ") + output + ": is GRID1."));
  }
}

TEST(RunCommandTest, StandardOutputOnTheDataBaseIsRefusedLikeTheOutputFile) {
  for (const char* own : {"GRID1.NDX", "GRID1.LSF"}) {
    // info and check are covered although they take no -o, because runCommand asks about standard
    // output before it hands over to any subcommand.
    for (const char* kind : {"info", "check", "export", "svg"}) {
      Session run;
      run.standardOutputFile = own;
      EXPECT_EQ(run.run(kind), kExitFound) << kind;
      EXPECT_EQ(run.err.text, std::string("talvik-db: standard output: is ") + own +
                                  " of the data base; nothing written\n");
      EXPECT_EQ(run.out.text, "");
    }
    // With -o, standard output takes nothing.
    Session run;
    run.standardOutputFile = own;
    EXPECT_EQ(run.run("svg", "grid1.svg"), 0);
    EXPECT_EQ(run.err.text, "");
  }
}

TEST(RunCommandTest, AWaitForTheReaderOfANamedPipeIsShownOnATerminalUntilItComes) {
  for (const bool terminal : {true, false}) {
    Session run;
    run.namedPipe = true;
    EXPECT_EQ(run.run("export", "out.fifo", terminal), 0);
    ASSERT_EQ(run.created.count("out.fifo"), 1U);
    const std::string line = "talvik-db: out.fifo: waiting for a reader of the named pipe";
    // Off a terminal the waiting callback is still called but writes nothing. On one, the wipe
    // needs as many blanks as the line has characters, or the end of the line would stay visible.
    EXPECT_EQ(run.err.text, terminal ? line + "\r" + std::string(line.size(), ' ') + "\r" : "");
  }
}

TEST(RunCommandTest, OutputGoesToTheNamedFile) {
  Session run;
  EXPECT_EQ(run.run("svg", "grid1.svg"), 0);
  ASSERT_EQ(run.created.count("grid1.svg"), 1U);
  EXPECT_EQ(run.out.text, "");
  EXPECT_EQ(run.err.text, "");
}

TEST(RunCommandTest, SegmentsThatCannotBeReadAreNamedLeftOutAndMakeStatusThree) {
  Bytes index = test_support::exampleIndex();
  // Index record 1 is the header, so record 5 holds segment 4. The segment counts as unreadable,
  // and that count goes before the check's errors when the closing message is chosen.
  putSingle(index, indexField(5, IndexEntryRecord::firstPointRecord), 4.5F);
  Session run;
  run.example = ExampleFiles(index);
  EXPECT_EQ(run.run("export"), kExitUnreadable);
  EXPECT_EQ(run.err.text,
            "talvik-db: GRID1.NDX record 5: first point record 4.5 is not a whole number "
            "(segment left out)\n"
            "talvik-db: 1 of 12 segments could not be read; talvik-db check grid1 names what "
            "is wrong\n");
  // The last segment still comes out: an unreadable entry does not end the export.
  EXPECT_THAT(run.out.text, HasSubstr("\"id\":12,"));
}

// Whatever the check calls an error in the header or an entry: named on
// standard error, status 3, after what can be read is written.
TEST(RunCommandTest, ErrorsOfTheHeaderAndTheEntriesMakeExportAndSvgStatusThree) {
  const std::string tail = " from a data base with errors; talvik-db check grid1 names what is "
                           "wrong\n";
  // 140 bytes are 7 index records of 20: the header and 6 entries. Byte 0 of the header holds the
  // segment count, byte 8 the last point record. 2^24 + 2 is used because a single cannot hold
  // 2^24 + 1. Segment 3 is in index record 4 and its points start at 10; moved to 11, record 10
  // belongs to nobody, yet all 12 segments can still be written.
  struct Case {
    const char* label;
    void (*edit)(Bytes& index);
    std::string messages;
    std::vector<int> ids;  // the features written, by id
  } const cases[] = {
      {"index of 6 of its 12 entries", [](Bytes& i) { i.resize(140); },
       "talvik-db: GRID1.NDX: error: 7 records are too few for the header's 12 segments\n"
       "talvik-db: 6 segments written" + tail,
       {1, 2, 3, 4, 5, 6}},
      {"segment count -3", [](Bytes& i) { putSingle(i, 0, -3); },
       "talvik-db: GRID1.NDX record 1: error: segment count -3 is negative\n"
       "talvik-db: 0 segments written" + tail,
       {}},
      {"segment count 1.5", [](Bytes& i) { putSingle(i, 0, 1.5F); },
       "talvik-db: GRID1.NDX record 1: error: segment count 1.5 is not a whole number\n"
       "talvik-db: 0 segments written" + tail,
       {}},
      {"segment count 2^24 + 2", [](Bytes& i) { putSingle(i, 0, 16'777'218.0F); },
       "talvik-db: GRID1.NDX record 1: error: segment count 16777218 is beyond 16777216, the "
       "last whole number a single holds exactly\n"
       "talvik-db: 12 segments written" + tail,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"provisional header",
       [](Bytes& i) {
         putSingle(i, 0, 0);
         putSingle(i, 8, 5);
       },
       "talvik-db: GRID1.NDX record 1: error: provisional header (0 segments, last point record "
       "5) in front of further records: incomplete: the run that wrote it did not finish, or an "
       "empty data base was written over an older one\n"
       "talvik-db: 0 segments written" + tail,
       {}},
      {"segment 1 from the title record",
       [](Bytes& i) { putSingle(i, indexField(2, IndexEntryRecord::firstPointRecord), 1); },
       "talvik-db: GRID1.NDX record 2: error: point records 1 to 7 lie outside 6 to 83 (segment "
       "left out)\n"
       "talvik-db: 11 segments written" + tail,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"a gap before segment 3",
       [](Bytes& i) { putSingle(i, indexField(4, IndexEntryRecord::firstPointRecord), 11); },
       "talvik-db: GRID1.NDX record 4: error: record 10 before this segment's points belongs to "
       "no segment\n"
       "talvik-db: 12 segments written" + tail,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"export", "svg"}) {
      SCOPED_TRACE(std::string(c.label) + ", " + kind);
      Bytes index = test_support::exampleIndex();
      c.edit(index);
      Session run;
      run.example = ExampleFiles(index);
      EXPECT_EQ(run.run(kind, "", false), kExitUnreadable);
      EXPECT_EQ(run.err.text, c.messages);
      // The picture carries no ids, so only its closing tag is checked: the writer was brought to
      // its end in spite of the errors.
      if (std::string(kind) == "svg") {
        EXPECT_THAT(run.out.text, HasSubstr("</svg>"));
        continue;
      }
      std::vector<int> ids;
      // The text searched for is 5 characters long, so the number starts at `at + 5`, and stoi
      // stops at the comma behind it.
      for (std::size_t at = run.out.text.find("\"id\":"); at != std::string::npos;
           at = run.out.text.find("\"id\":", at + 1)) {
        ids.push_back(std::stoi(run.out.text.substr(at + 5)));
      }
      // Order counts too: features come out in segment order, and one left out is simply absent.
      EXPECT_EQ(ids, c.ids);
      EXPECT_THAT(run.out.text, HasSubstr("]}"));  // the collection is closed
    }
  }
}

}  // namespace
}  // namespace talvik
