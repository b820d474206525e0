/*
 * Feeds a ProgressLine and compares the whole text it wrote. Each object lives in an inner block,
 * since its destructor wipes the line and has to run before the comparison.
 */
#include "inspect/progress_line.h"

#include <gtest/gtest.h>

#include "tests/support/string_sink.h"

namespace talvik {
namespace {

TEST(ProgressLineTest, OnATerminalLongWorkShowsEachNewPercentAndIsWipedAtTheEnd) {
  test_support::StringSink terminal;
  {
    ProgressLine progress(terminal, "check G", true, ProgressLine::kLongWork + 1);
    progress.update(0, 200);
    progress.update(1, 200);  // still 0%
    // 3 of 200 is 1.5%, shown as 1%: the percentage is cut, not rounded.
    progress.update(3, 200);
    progress.update(200, 200);
  }
  // The wipe is 24 blanks, the length of "talvik-db: check G: 100%", the longest line shown.
  EXPECT_EQ(terminal.text,
            "\rtalvik-db: check G: 0%\rtalvik-db: check G: 1%\rtalvik-db: check G: 100%\r" +
                std::string(24, ' ') + "\r");
}

TEST(ProgressLineTest, NothingOffATerminalOrForShortWork) {
  for (const auto& [isTerminal, records] :
       {std::pair{false, std::uint64_t{50'000'000}}, std::pair{true, ProgressLine::kLongWork}}) {
    test_support::StringSink terminal;
    {
      ProgressLine progress(terminal, "export G", isTerminal, records);
      progress.update(1, 2);
      progress.clear();
    }
    EXPECT_EQ(terminal.text, "");
  }
}

}  // namespace
}  // namespace talvik
