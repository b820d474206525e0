// talvik-db: reads, checks, exports and draws a segment data base. The entry
// point makes the real files and streams and hands them to runCommand.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "database/posix_file_system.h"
#include "inspect/command_line.h"
#include "inspect/fd_output.h"
#include "inspect/run_command.h"

namespace {

// A file named with -o, closed with this object.
class FileOutput : public talvik::FdOutput {
 public:
  explicit FileOutput(int fd) : FdOutput(fd), fd_(fd) {}
  ~FileOutput() override {
    flush();
    ::close(fd_);
  }

 private:
  int fd_;
};

std::unique_ptr<talvik::OutputSink> createFile(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<FileOutput>(fd);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is then a refused write (EPIPE) that is reported, not a
  // silent end by the signal.
  ::signal(SIGPIPE, SIG_IGN);
  talvik::FdOutput out(STDOUT_FILENO);
  talvik::FdOutput err(STDERR_FILENO, 0);
  const talvik::ParsedCommandLine parsed =
      talvik::parseCommandLine(argc, argv, "talvik-db " TALVIK_VERSION);
  if (!parsed.run) {
    out.write(parsed.output);
    err.write(parsed.error);
    if (out.flush() != 0 && parsed.exitStatus == 0) return talvik::kExitFound;
    return parsed.exitStatus;
  }
  talvik::PosixFileSystem files;
  talvik::ProgramStreams streams{out, err, ::isatty(STDERR_FILENO) == 1,
                                 ::isatty(STDOUT_FILENO) == 1, createFile, sameFile};
  return talvik::runCommand(parsed.command, files, streams);
}
