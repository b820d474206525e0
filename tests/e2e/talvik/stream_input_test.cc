// The built program on standard inputs that misbehave: closed, endless,
// slow, or waited on when a break request comes. Each fault here showed as
// a hang or as memory growing with the input, so every wait is bounded by
// the hang guard and memory is read from /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/talvik/live_run.h"
#include "tests/support/example_data_base.h"
#include "tests/support/program_run.h"

namespace talvik::e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr const char* kNamePrompt = "ENTER OUTPUT DATA BASE: ";

// Far above what the program needs, far below what the inputs below would
// take if they piled up.
constexpr long kMemoryBoundKib = 64 * 1024;

TEST(StreamInputTest, ClosedStandardInputReadsAsEmpty) {
  TempDir dir;
  LiveRun run(dir, [] { return ::close(STDIN_FILENO) == 0; });
  EXPECT_EQ(run.waitForExit(), 62);
  EXPECT_THAT(run.output(),
              HasSubstr(std::string(kNamePrompt) +
                        "\nInput past end of file in line 500 of module TALVIK   at address "));
}

// yes , | talvik: every answer is rejected, for ever. Each rejection must
// reach standard output as it happens, and memory stays as it was however
// many there are.
TEST(StreamInputTest, EndlessRejectedAnswersAreWrittenOutAndTakeNoMemory) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LiveRun run(dir, [&fds] { return ::dup2(fds[0], STDIN_FILENO) == 0 && ::close(fds[1]) == 0; });
  ::close(fds[0]);
  ::signal(SIGPIPE, SIG_IGN);  // the writer below ends when the program does
  std::thread yes([fd = fds[1]] {
    const std::string lines = [] {
      std::string text;
      for (int i = 0; i < 4096; ++i) text += ",\n";
      return text;
    }();
    while (::write(fd, lines.data(), lines.size()) > 0) {
    }
    ::close(fd);
  });
  const char* rejection = "Redo from start\n";
  const bool warm = run.waitForOutput(rejection, 20'000);
  const long warmedUp = run.peakMemoryKib();
  const bool more = run.waitForOutput(rejection, 220'000);
  const long after = run.peakMemoryKib();
  run.signal(SIGKILL);
  yes.join();
  ASSERT_TRUE(warm && more) << "output so far:\n" << run.output().substr(0, 4000);
  // Their transcript alone would be 200000 x 43 bytes, over 8 MiB.
  EXPECT_LT(after - warmedUp, 4096) << "KiB grown over 200000 rejections";
  EXPECT_THAT(run.output(), HasSubstr(std::string(kNamePrompt) + ",\n\nRedo from start\n" +
                                      kNamePrompt + ",\n"));
}

// talvik < /dev/zero: one line without end. What lies past the 255
// characters an answer holds is dropped as it is read.
TEST(StreamInputTest, LineWithoutEndTakesNoMemory) {
  TempDir dir;
  LiveRun run(dir, [] {
    const int zero = ::open("/dev/zero", O_RDONLY);
    return zero >= 0 && ::dup2(zero, STDIN_FILENO) == 0;
  });
  ASSERT_TRUE(run.waitForOutput(kNamePrompt));
  ASSERT_TRUE(run.waitForBytesRead(2LL * kMemoryBoundKib * 1024));
  const long peak = run.peakMemoryKib();
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMemoryBoundKib);
  run.signal(SIGINT);
  EXPECT_EQ(run.waitForExit(), 130);
}

// Answers written to a FIFO only once their prompt has come, as a script
// that expects each prompt does it: every prompt must reach standard output
// before the program waits for its answer. A break request while it waits
// ends the wait at once with the break report.
class FifoDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.file("answers");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    const std::string path = fifo_;
    run_ = std::make_unique<LiveRun>(dir_, [path] {
      const int in = ::open(path.c_str(), O_RDONLY);
      return in >= 0 && ::dup2(in, STDIN_FILENO) == 0;
    });
    answers_ = ::open(fifo_.c_str(), O_WRONLY);
    ASSERT_GE(answers_, 0);
  }
  void TearDown() override {
    if (answers_ >= 0) ::close(answers_);
  }

  // Waits for `prompt`, then writes `answer` and a line feed.
  bool answer(const std::string& prompt, const std::string& answer) {
    if (!run_->waitForOutput(prompt)) return false;
    const std::string line = answer + "\n";
    return ::write(answers_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  TempDir dir_;
  std::string fifo_;
  std::unique_ptr<LiveRun> run_;
  int answers_ = -1;
};

TEST_F(FifoDialogueTest, EveryPromptComesBeforeItsAnswerIsRead) {
  for (std::size_t i = 0; i < example::kPrompts.size(); ++i) {
    const std::string& prompt = example::kPrompts[i];
    ASSERT_TRUE(answer(prompt, example::kTypicalAnswers[i]))
        << "no prompt " << prompt << " in:\n" << run_->output();
  }
  EXPECT_EQ(run_->waitForExit(), 0) << run_->output();
  EXPECT_TRUE(dir_.exists("GRID1.NDX"));
  EXPECT_TRUE(dir_.exists("GRID1.LSF"));
}

TEST_F(FifoDialogueTest, BreakRequestEndsTheWaitForAnAnswer) {
  ASSERT_TRUE(answer(kNamePrompt, "GRID1"));
  ASSERT_TRUE(run_->waitForOutput("ENTER TITLE FOR OUTPUT DATA BASE: "));
  run_->signal(SIGINT);  // no answer comes; the writer stays open
  EXPECT_EQ(run_->waitForExit(), 130);
  EXPECT_THAT(run_->output(), EndsWith("ENTER TITLE FOR OUTPUT DATA BASE: *Break*\n"));
}

}  // namespace
}  // namespace talvik::e2e
