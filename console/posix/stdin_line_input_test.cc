#include "console/posix/stdin_line_input.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/posix/job_control.h"
#include "tests/support/pipe_capture.h"

namespace talvik {
namespace {

// All lines of `input`, then the failure that ends them.
std::vector<std::string> readAll(const std::string& input, FailureCode& end,
                                 std::size_t maxLength = kMaxAnswerLength,
                                 LocaleCharset charset = LocaleCharset::kBytes) {
  PipeCapture pipe;
  // From a thread: an input larger than the pipe holds is read while it
  // is written.
  std::thread writer([&pipe, &input] {
    pipe.put(input);
    pipe.closeWriteEnd();
  });
  StdinLineInput lines(pipe.readFd(), maxLength, charset);
  std::vector<std::string> out;
  std::string line = "junk";
  for (;;) {
    end = lines.readLine(line);
    if (end.failed()) break;
    out.push_back(line);
  }
  EXPECT_EQ(line, "");
  EXPECT_EQ(lines.readLine(line), end) << "the end stays the end";
  writer.join();
  return out;
}

struct LinesCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

TEST(StdinLineInput, SplitsLinesAndKeepsBytes) {
  const LinesCase cases[] = {
      {"empty input", "", {}},
      {"one line", "GRID1\n", {"GRID1"}},
      {"last line without LF", "A\nB", {"A", "B"}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"only the CR before LF goes", "A\r\r\n\rB\n", {"A\r", "\rB"}},
      {"CR at the end goes like CR LF", "AB\r", {"AB"}},
      {"only one CR at the end goes", "A\nB\r\r", {"A", "B\r"}},
      {"CR alone at the end", "A\n\r", {"A", ""}},
      {"empty lines", "\n\n", {"", ""}},
      {"NUL and high bytes", std::string("a\0b\xFF\n", 5), {std::string("a\0b\xFF", 4)}},
      {"blanks kept", "  x  \n", {"  x  "}},
  };
  for (const LinesCase& c : cases) {
    FailureCode end;
    EXPECT_EQ(readAll(c.input, end), c.lines) << c.name;
    EXPECT_EQ(end, failures::kInputPastEnd) << c.name;
  }
}

// Of a line longer than the limit the first characters stay as they are,
// and the rest goes as it is read, however long it runs.
TEST(StdinLineInput, KeepsTheFirstCharactersOfALongLine) {
  const LinesCase cases[] = {
      {"cut, next line whole", "abcdefgh\nxy", {"abcd", "xy"}},
      {"last line cut", "abcdef", {"abcd"}},
      {"CR LF of a line that fits", "abc\r\n", {"abc"}},
      {"CR just past the limit goes with the rest", "abcd\r\n", {"abcd"}},
      {"CR at the limit of a longer line stays", "abc\rdef\n", {"abc\r"}},
      {"line that fits exactly", "abcd\nx", {"abcd", "x"}},
  };
  for (const LinesCase& c : cases) {
    FailureCode end;
    EXPECT_EQ(readAll(c.input, end, 4), c.lines) << c.name;
    EXPECT_EQ(end, failures::kInputPastEnd) << c.name;
  }
  FailureCode end;
  EXPECT_EQ(readAll(std::string(100000, 'z') + "\r\nq", end),
            (std::vector<std::string>{std::string(kMaxAnswerLength, 'z'), "q"}));
}

// In a UTF-8 locale a line is what the same characters typed would be:
// code page 437 bytes, characters without a glyph left out, and the limit
// counted in characters.
TEST(StdinLineInput, InAUtf8LocaleALineIsReadAsTypedCharacters) {
  const LinesCase cases[] = {
      {"letters beyond ASCII", "caf\xC3\xA9\r\n\xE2\x95\x94\n", {"caf\x82", "\xC9"}},
      {"no glyph, malformed", "a\xE2\x82\xAC\xE9" "b\n", {"ab"}},
      {"four characters of eight bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n",
       {"\x82\x82\x82\x82"}},
      {"CR past the limit", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\n", {"\x82\x82\x82\x82"}},
      {"CR of a line that fits", "\xC3\xA9" "bc\r\n", {"\x82" "bc"}},
  };
  for (const LinesCase& c : cases) {
    FailureCode end;
    EXPECT_EQ(readAll(c.input, end, 4, LocaleCharset::kUtf8), c.lines) << c.name;
    EXPECT_EQ(end, failures::kInputPastEnd) << c.name;
  }
}

// A line without end: a writer that never sends a line feed. The reader
// keeps up with it (it never holds more than its buffer), and the line
// ends when the writer gives up.
TEST(StdinLineInput, ALineWithoutEndIsReadThrough) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([fd = fds[1]] {
    const std::string zeros(65536, '\0');
    for (int i = 0; i < 256; ++i) {  // 16 MiB
      if (::write(fd, zeros.data(), zeros.size()) != static_cast<ssize_t>(zeros.size())) break;
    }
    ::close(fd);
  });
  StdinLineInput lines(fds[0]);
  std::string line;
  EXPECT_EQ(lines.readLine(line), kNoFailure);
  EXPECT_EQ(line, std::string(kMaxAnswerLength, '\0'));
  EXPECT_LE(line.capacity(), 1024U);
  EXPECT_EQ(lines.readLine(line), failures::kInputPastEnd);
  writer.join();
  ::close(fds[0]);
}

// A change of size (or a stop and continue) has the screen shown again and
// the wait goes on; a SIGINT ends the wait at once, and what comes later is
// still there to read.
TEST(StdinLineInput, SigwinchRedrawsAndSigintEndsTheWait) {
  ASSERT_TRUE(installJobControlSignals());
  PipeCapture pipe;
  StdinLineInput lines(pipe.readFd());
  int redraws = 0;
  lines.setRedraw([&redraws] { ++redraws; });
  std::string line;
  ::kill(::getpid(), SIGWINCH);
  pipe.put("A\n");
  EXPECT_EQ(lines.readLine(line), kNoFailure);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(redraws, 1);

  // Sent while the read most likely waits; sent earlier, it ends the wait
  // all the same.
  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGINT);
  });
  EXPECT_EQ(lines.readLine(line), failures::kBreakRequest);
  breaker.join();
  pipe.put("B\n");
  EXPECT_EQ(lines.readLine(line), kNoFailure);
  EXPECT_EQ(line, "B");
}

// A standard input left non-blocking by whoever started the program: no
// bytes yet is a wait, not a device error.
TEST(StdinLineInput, WaitsForANonBlockingInput) {
  PipeCapture pipe;  // its read end is non-blocking
  ASSERT_NE(::fcntl(pipe.readFd(), F_GETFL) & O_NONBLOCK, 0);
  std::thread writer([&pipe] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pipe.put("A\nB");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pipe.put("C\r");
    pipe.closeWriteEnd();
  });
  StdinLineInput lines(pipe.readFd());
  std::string line;
  EXPECT_EQ(lines.readLine(line), kNoFailure);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(lines.readLine(line), kNoFailure);
  EXPECT_EQ(line, "BC");
  EXPECT_EQ(lines.readLine(line), failures::kInputPastEnd);
  writer.join();
}

TEST(StdinLineInput, AnUnreadableDescriptorIsADeviceError) {
  StdinLineInput lines(-1);
  std::string line;
  EXPECT_EQ(lines.readLine(line), failures::kDeviceIoError);
}

}  // namespace
}  // namespace talvik
