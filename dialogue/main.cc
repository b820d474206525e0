// The program's entry point: the only place that creates the real devices.
// The dialogue takes no arguments (--help and --version print and end; any
// other argument is refused); of the environment it reads only the locale's
// character set (LC_ALL, LC_CTYPE, LANG).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "console/console.h"
#include "console/posix/standard_descriptors.h"
#include "console/posix/terminal_session.h"
#include "database/files/posix_file_system.h"
#include "database/segments/segment_writer.h"
#include "dialogue/dialogue_flow.h"
#include "dialogue/program_arguments.h"
#include "dialogue/report_sites.h"

namespace {

// The dialogue's outcome; an exception it lets out (it should let none)
// becomes the failure it stands for: Out of memory, else Internal error.
talvik::RunOutcome guardedDialogue(talvik::Console& console, talvik::FileSystem& files,
                                   talvik::SegmentWriter& database,
                                   talvik::LocaleCharset charset) {
  const talvik::FailureLocation location = talvik::reportLocation(talvik::ReportSite::kUnforeseen);
  try {
    return talvik::runDialogue(console, files, database, charset);
  } catch (const std::bad_alloc&) {
    return {talvik::failures::kOutOfMemory, location};
  } catch (...) {
    return {talvik::failures::kInternalError, location};
  }
}

// A write to standard output that the system refused (`error`, 0 for
// none) is said once, as other programs say it; it makes a normal end
// kExitOutputRefused, while a failure keeps its own status.
int withOutputRefusal(int status, int error) {
  if (error == 0) return status;
  std::fprintf(stderr, "talvik: standard output: %s\n", std::strerror(error));
  return status == talvik::kExitNormal ? talvik::kExitOutputRefused : status;
}

int run(int argc, char** argv) {
  // Before anything is opened: a closed standard input, output or error
  // must not lend its number to a pipe or a data base file.
  if (!talvik::openClosedStandardDescriptors()) return 1;

  const talvik::ProgramArguments arguments = talvik::parseProgramArguments(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
      "talvik " TALVIK_VERSION);
  if (!arguments.runDialogue) {
    std::fputs(arguments.error.c_str(), stderr);
    const bool written = std::fputs(arguments.output.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    return withOutputRefusal(arguments.exitStatus, written ? 0 : errno);
  }

  // A data base file that reaches the process's file size limit is a full
  // medium: the write comes back short and the run ends with "Disk full",
  // instead of the process being ended by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);

  // The session refuses a terminal smaller than 80 x 24 (or one that
  // refuses raw mode) before anything is shown.
  std::string refusal;
  std::unique_ptr<talvik::TerminalSession> session = talvik::TerminalSession::start(refusal);
  if (!session) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }

  int status = talvik::kExitNormal;
  {
    talvik::PosixFileSystem files;
    talvik::SegmentWriter database(files);
    talvik::Console console(session->devices());
    const talvik::RunOutcome outcome =
        guardedDialogue(console, files, database, session->charset());
    status = talvik::endRun(console, outcome);
  }
  session->finish();
  // A screen or transcript that did not wholly reach standard output.
  return withOutputRefusal(status, session->outputError());
}

}  // namespace

// The last resort, where the fatal report cannot be reached: said on
// standard error, with the failure's number as the status.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("talvik: Out of memory\n", stderr);
    return talvik::failures::kOutOfMemory.number();
  } catch (...) {
    std::fputs("talvik: Internal error\n", stderr);
    return talvik::failures::kInternalError.number();
  }
}
