/*
 * Checks the size query on a pseudo-terminal and a pipe, and the minimum and its message on plain
 * numbers.
 */
#include "console/posix/terminal_size.h"

#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include "tests/support/pipe_capture.h"
#include "tests/support/pty_pair.h"

namespace talvik {
namespace {

TEST(TerminalSize, ReadsTheSizeOfAPseudoTerminal) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  winsize ws{};
  ws.ws_col = 60;
  ws.ws_row = 20;
  // Both sides of a pseudo-terminal share one size, so what the controller sets is read back on
  // the terminal.
  ASSERT_EQ(::ioctl(pty.controller(), TIOCSWINSZ, &ws), 0);
  const auto size = terminalSize(pty.terminal());
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->columns, 60);
  EXPECT_EQ(size->rows, 20);
}

TEST(TerminalSize, UnknownForAPipe) {
  PipeCapture pipe;
  // The ioctl fails on a pipe, which gives nullopt.
  EXPECT_FALSE(terminalSize(pipe.writeFd()).has_value());
}

TEST(TerminalSize, NeedsEightyColumnsAndTwentyFourRows) {
  // 79 x 25 and 80 x 23 each miss by one in one direction, which is enough to refuse.
  const struct {
    TerminalSize size;
    bool tooSmall;
  } cases[] = {
      {{80, 24}, false}, {{80, 25}, false}, {{200, 60}, false},
      {{79, 25}, true},  {{80, 23}, true},  {{60, 20}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalTooSmall(c.size), c.tooSmall) << c.size.columns << "x" << c.size.rows;
  }
}

TEST(TerminalSize, MessageNamesBothSizes) {
  EXPECT_EQ(terminalTooSmallMessage({60, 20}),
            "talvik needs a terminal of at least 80 columns and 24 rows; this one has 60 x 20.");
}

}  // namespace
}  // namespace talvik
