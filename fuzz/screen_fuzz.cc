// Fuzz target: random runs of prints, cursor moves, line breaks and clears
// on the console's screen.
//
// Each operation takes one byte for its kind and then what it needs: two
// bytes for a cursor move or a number, a length byte and that many bytes of
// text for a print; a byte for the separator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/console_fakes.h"

namespace talvik {
namespace {

using fuzz::require;

// Input bytes are played as a script of console operations against a real Console with a recording
// display. Operations hands out the bytes, and ScreenRun carries out one operation at a time, then
// checks that the screen is sound and the display's cursor agrees with it. Moves and item prints
// also compare the outcome with the cursor position noted beforehand. The whole display is
// compared only before a clear and at the end of the run.
class Operations {
 public:
  Operations(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  // Past the end this gives 0, so a cut-off operation still completes: a lone final byte 1 becomes
  // a move to row -2, column -2, which must be refused.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view text(std::size_t length) {
    // at_ never passes size_, so the subtraction cannot wrap. A length beyond the input is cut to
    // what is left.
    const std::size_t taken = std::min(length, size_ - at_);
    const std::string_view t = fuzz::textOf(data_ + at_, taken);
    at_ += taken;
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class ScreenRun {
 public:
  void run(Operations& ops) {
    while (!ops.done()) {
      switch (ops.byte() % 6) {
        case 0:
          // Compared before the clear, which would wipe out any difference built up so far.
          fuzz::requireDisplayMirrors(screen(), display_);
          console_.clearScreen();
          row25Used_ = false;
          break;
        case 1: {
          // The row is read in its own statement because C++ leaves the evaluation order of
          // arguments open; two byte() calls in one argument list could swap row and column.
          const std::uint8_t row = ops.byte();
          move(row, ops.byte());
          break;
        }
        case 2: {
          const std::string_view text = ops.text(ops.byte() % 100);
          print(text, ops.byte());
          break;
        }
        case 3: {
          const unsigned high = ops.byte();
          const unsigned low = ops.byte();
          // The high byte comes first: 0x80 0x00 gives -32768.
          printNumber(static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low)),
                      ops.byte());
          break;
        }
        case 4: console_.printText(ops.text(ops.byte() % 100)); break;
        default: console_.lineBreak(); break;
      }
      fuzz::requireSoundScreen(screen(), row25Used_);
      // After a full line the screen's column may be kLineWidth + 1, which is no cell; the
      // display's cursor then stays on the last column.
      const int shownColumn = screen().column() > kLineWidth ? kLineWidth : screen().column();
      require(display_.cursor == std::make_pair(screen().row(), shownColumn));
    }
    fuzz::requireDisplayMirrors(screen(), display_);
  }

 private:
  const Screen& screen() const { return console_.screen(); }

  void move(std::uint8_t rowByte, std::uint8_t columnByte) {
    // Rows run from -2 to 27 and columns from -2 to 83, so refused moves are tried as well as good
    // ones.
    const int row = rowByte % 30 - 2;
    const int column = columnByte % 86 - 2;
    const int rowBefore = screen().row(), columnBefore = screen().column();
    const FailureCode result = console_.moveCursor(row, column);
    const bool inside = row >= 1 && row <= kScreenRows && column >= 1 && column <= kLineWidth;
    if (!inside) {
      require(result == failures::kIllegalFunctionCall);
      require(screen().row() == rowBefore && screen().column() == columnBefore);
      return;
    }
    require(result.ok() && screen().row() == row && screen().column() == column);
    // Stays set until a clear, because text may remain on row 25 after the cursor has left it.
    row25Used_ = row25Used_ || row == kScreenRows;
  }

  void printNumber(std::int16_t number, std::uint8_t separatorByte) {
    // As an int, -32768 can be negated. The expected text is "-32768 " for it and " 5 " for 5.
    const int value = number;
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(value < 0 ? -value : value) + " ";
    const auto separator = static_cast<PrintSeparator>(separatorByte % 3);
    const int rowBefore = screen().row(), columnBefore = screen().column();
    console_.printItem(number, separator);
    checkPrint(text, separator, rowBefore, columnBefore);
  }

  void print(std::string_view text, std::uint8_t separatorByte) {
    const auto separator = static_cast<PrintSeparator>(separatorByte % 3);
    const int rowBefore = screen().row(), columnBefore = screen().column();
    console_.printItem(text, separator);
    checkPrint(text, separator, rowBefore, columnBefore);
  }

  // An item that fits a line stands on one row: on the cursor's row when it
  // fits there, otherwise from column 1 of the next.
  void checkPrint(std::string_view text, PrintSeparator separator, int rowBefore,
                  int columnBefore) {
    if (separator == PrintSeparator::kEndLine) require(screen().column() == 1);
    if (separator == PrintSeparator::kZone) require(screen().columnsUsed() % kZoneWidth == 0);
    // Only kJoin leaves the cursor right behind the text, which the position checks below depend
    // on.
    if (separator != PrintSeparator::kJoin || text.empty() || text.size() > kLineWidth) return;
    const int length = static_cast<int>(text.size());
    // At column kLineWidth - 5 six columns are left, so six characters stay and seven move on. At
    // kLineWidth + 1 none are left.
    const bool fits = columnBefore == 1 || length <= kLineWidth + 1 - columnBefore;
    // On the last text row the next line comes from a scroll, so the row number stays the same; an
    // item that does not fit on row 25 is expected on that row too.
    const int row = fits ? rowBefore : (rowBefore >= kTextAreaRows ? kTextAreaRows : rowBefore + 1);
    const int column = fits ? columnBefore : 1;
    require(screen().row() == row && screen().column() == column + length);
    require(screen().rowText(row).substr(static_cast<std::size_t>(column - 1), text.size()) == text);
  }

  test_support::RecordingDisplay display_;
  test_support::ScriptedKeyboard keyboard_;
  // Members are initialised in declaration order, so the display and keyboard must stay declared
  // above the console that receives them.
  Console console_{ConsoleDevices{display_, keyboard_, nullptr, true}};
  bool row25Used_ = false;  // the cursor was moved to row 25 since the last clear
};

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvik::Operations ops(data, size);
  talvik::ScreenRun().run(ops);
  return 0;
}
