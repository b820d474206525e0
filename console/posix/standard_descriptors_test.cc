#include "console/posix/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace talvik {
namespace {

// Descriptor `fd` is open on /dev/null.
bool onDevNull(int fd) {
  struct stat of {};
  struct stat null {};
  return ::fstat(fd, &of) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(of.st_mode) &&
         of.st_rdev == null.st_rdev;
}

// In a child process: closes `closed`, calls the function, and exits 0 when
// exactly the closed descriptors are now /dev/null, the others untouched,
// and the next descriptor opened is numbered 3 or higher.
int runWithClosed(const std::vector<int>& closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    int marker[2];
    if (::pipe(marker) != 0) ::_exit(10);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(marker[0], fd);  // stand-ins, not /dev/null
    ::close(marker[0]);
    ::close(marker[1]);
    for (int fd : closed) ::close(fd);
    if (!openClosedStandardDescriptors()) ::_exit(11);
    for (int fd = 0; fd <= 2; ++fd) {
      bool wasClosed = false;
      for (int c : closed) wasClosed = wasClosed || c == fd;
      if (onDevNull(fd) != wasClosed) ::_exit(20 + fd);
    }
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next >= 3 ? 0 : 30);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, EachClosedOneIsOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    EXPECT_EQ(runWithClosed(closed), 0) << "closed: " << name;
  }
}

}  // namespace
}  // namespace talvik
