#include "inspect/fd_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace talvik {
namespace {

// Everything left in the pipe's read end `fd`, which is then closed.
std::string readAllAndClose(int fd) {
  char got[100];
  std::string read;
  for (ssize_t n; (n = ::read(fd, got, sizeof got)) > 0;) read.append(got, n);
  ::close(fd);
  return read;
}

TEST(FdOutputTest, EverythingArrivesInOrderThroughTheBuffer) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string expected;
  {
    FdOutput out(ends[1], 16);
    for (const std::string piece : {"abc", "defghijklmnopqrstuvwxyz0123", "4", "56789"}) {
      out.write(piece);
      expected += piece;
    }
    EXPECT_EQ(out.flush(), 0);
  }
  ::close(ends[1]);
  EXPECT_EQ(readAllAndClose(ends[0]), expected);
}

// Text formatted into the output's room arrives in order with what is
// written, whether the room fits in the buffer or not.
TEST(FdOutputTest, RoomFormattedIntoArrivesInOrderWithWrites) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string expected;
  {
    FdOutput out(ends[1], 16);
    for (const std::string piece : {"abc", "defghijklmn", "4", "opqrstuvwxyz0123456789", "5"}) {
      if (piece.size() % 2 == 0) {
        out.write(piece);
      } else {
        char* room = out.room(piece.size() + 3);  // more room than is used
        piece.copy(room, piece.size());
        out.commit(piece.size());
      }
      expected += piece;
    }
    EXPECT_EQ(out.flush(), 0);
  }
  ::close(ends[1]);
  EXPECT_EQ(readAllAndClose(ends[0]), expected);
}

TEST(FdOutputTest, AFullDiskAndAClosedPipeAreKeptAsTheirErrno) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FdOutput toFull(full);
  toFull.write("x");
  EXPECT_EQ(toFull.error(), 0);  // still in the buffer
  EXPECT_EQ(toFull.flush(), ENOSPC);
  toFull.write("more");
  EXPECT_EQ(toFull.flush(), ENOSPC);
  ::close(full);

  ::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  FdOutput toPipe(ends[1], 0);
  toPipe.write("lost");
  EXPECT_EQ(toPipe.error(), EPIPE);
  ::close(ends[1]);
}

}  // namespace
}  // namespace talvik
