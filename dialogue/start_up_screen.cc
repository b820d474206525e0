/*
 * Draws the start-up screen from a table of positioned texts, holds it for a pause and clears it.
 * The table order is the printing order, and each line is placed by its own cursor move.
 */
#include "dialogue/start_up_screen.h"

#include <array>
#include <string_view>

namespace talvik {

namespace {

struct ScreenLine {
  int row;
  int column;
  std::string_view text;
  PrintSeparator separator;
};

constexpr std::array kLines = {
    ScreenLine{6, 29, "  T  A  L  V  I  K", PrintSeparator::kEndLine},
    ScreenLine{8, 29, "    Version 1.00       ", PrintSeparator::kEndLine},
    ScreenLine{10, 29, "     TR 52-417 ", PrintSeparator::kEndLine},
    ScreenLine{12, 23, "Latitude/longitude graticule builder", PrintSeparator::kEndLine},
    ScreenLine{13, 29, " for segment data bases", PrintSeparator::kEndLine},
    ScreenLine{16, 29, "     DISCLAIMER          ", PrintSeparator::kEndLine},
    ScreenLine{18, 10, "Although program tests have been made, no guarantee (expressed",
               PrintSeparator::kJoin},
    ScreenLine{19, 10, "or implied) is made by the author regarding program correctness,",
               PrintSeparator::kJoin},
    ScreenLine{20, 10, "accuracy, or proper execution on all computer systems.",
               PrintSeparator::kJoin},
};

// Indexes 3 and 4 mean the lines on rows 12 and 13, so a line inserted above them shifts both. The
// 36 characters from column 23 end at column 58, which centres them on 80 columns.
static_assert(kLines[3].text.size() == 36 && kLines[4].text.size() == 23,
              "the credits lines fill their places exactly");

constexpr int kPauseSeconds = 2;

}  // namespace

FailureCode showStartUpScreen(Console& console) {
  console.clearScreen();
  for (const ScreenLine& line : kLines) {
    // A refused position returns at once, skipping the pause and the second clearing.
    if (const FailureCode f = console.moveCursor(line.row, line.column); f.failed()) return f;
    console.printItem(line.text, line.separator);
  }
  console.pauseSeconds(kPauseSeconds);
  console.clearScreen();
  return kNoFailure;
}

}  // namespace talvik
