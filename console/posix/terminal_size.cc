/*
 * Asks the terminal driver for the window size and compares it with the smallest the screen can
 * use.
 */
#include "console/posix/terminal_size.h"

#include <sys/ioctl.h>

namespace talvik {

std::optional<TerminalSize> terminalSize(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  // Only 0 x 0 means no size; 80 x 0 is passed on and counts as too small.
  if (ws.ws_col == 0 && ws.ws_row == 0) return std::nullopt;
  return TerminalSize{ws.ws_col, ws.ws_row};
}

bool terminalTooSmall(TerminalSize size) {
  return size.columns < kMinTerminalColumns || size.rows < kMinTerminalRows;
}

std::string terminalTooSmallMessage(TerminalSize size) {
  return "talvik needs a terminal of at least " + std::to_string(kMinTerminalColumns) +
         " columns and " + std::to_string(kMinTerminalRows) + " rows; this one has " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
}

}  // namespace talvik
