#include "console/posix/stdin_line_input.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/posix/pipe_capture.h"

namespace talvik {
namespace {

// All lines of `input`, then the failure that ends them.
std::vector<std::string> readAll(const std::string& input, FailureCode& end) {
  PipeCapture pipe;
  pipe.put(input);
  pipe.closeWriteEnd();
  StdinLineInput lines(pipe.readFd());
  std::vector<std::string> out;
  std::string line = "junk";
  for (;;) {
    end = lines.readLine(line);
    if (end.failed()) break;
    out.push_back(line);
  }
  EXPECT_EQ(line, "");
  EXPECT_EQ(lines.readLine(line), end) << "the end stays the end";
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
      {"line longer than a read", std::string(10000, 'z') + "\nq", {std::string(10000, 'z'), "q"}},
  };
  for (const LinesCase& c : cases) {
    FailureCode end;
    EXPECT_EQ(readAll(c.input, end), c.lines) << c.name;
    EXPECT_EQ(end, failures::kInputPastEnd) << c.name;
  }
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
