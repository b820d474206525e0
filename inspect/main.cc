// talvik-db: reads, checks, exports and draws a segment data base. The entry
// point makes the real files and streams and hands them to runCommand.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "database/files/posix_file_system.h"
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

// Creates or empties FILE. A named pipe without a reader refuses the
// non-blocking open with ENXIO; then `waiting` is called and the open waits
// for the reader, as any writer into a pipe does.
std::unique_ptr<talvik::OutputSink> createFile(const std::string& path, int& error,
                                               const std::function<void()>& waiting) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags | O_NONBLOCK, 0666);
  if (fd < 0 && errno == ENXIO) {
    waiting();
    do {
      fd = ::open(path.c_str(), kFlags, 0666);
    } while (fd < 0 && errno == EINTR);
  } else if (fd >= 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<FileOutput>(fd);
}

bool sameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         sameIdentity(first, second);
}

bool isStandardOutput(const std::string& path) {
  struct stat out {}, file {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &file) == 0 &&
         sameIdentity(out, file);
}

// The program's work, for main to run behind its last resort.
int run(int argc, char** argv) {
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
    if (out.flush() != 0 && parsed.exitStatus == 0) return talvik::kExitOutputFailed;
    return parsed.exitStatus;
  }
  talvik::PosixFileSystem files;
  talvik::ProgramStreams streams{out, err, ::isatty(STDERR_FILENO) == 1,
                                 ::isatty(STDOUT_FILENO) == 1, createFile, sameFile,
                                 isStandardOutput};
  return talvik::runCommand(parsed.command, files, streams);
}

}  // namespace

// The last resort: nothing the work throws ends the program unreported.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("talvik-db: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "talvik-db: %s\n", error.what());
  } catch (...) {
    std::fputs("talvik-db: an unexpected failure\n", stderr);
  }
  return talvik::kExitUnreadable;
}
