// Whether the terminal is large enough for the 80-column screen.
//
// The screen needs 80 columns and 24 rows (rows 1 to 24 are the text area;
// row 25 stays blank and may be missing). A smaller terminal would garble
// the layout, so the program refuses to start and says why instead.
#ifndef TALVIK_CONSOLE_POSIX_TERMINAL_SIZE_H_
#define TALVIK_CONSOLE_POSIX_TERMINAL_SIZE_H_

#include <optional>
#include <string>

#include "console/screen.h"

namespace talvik {

// The line width, and the text area (row 25 stays blank).
inline constexpr int kMinTerminalColumns = kLineWidth;
inline constexpr int kMinTerminalRows = kTextAreaRows;

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// The size the terminal on `fd` reports (TIOCGWINSZ); nullopt when `fd` is
// not a terminal or the terminal reports no size (0 x 0).
std::optional<TerminalSize> terminalSize(int fd);

bool terminalTooSmall(TerminalSize size);

// "talvik needs a terminal of at least 80 columns and 24 rows; this one has
// 60 x 20." (columns x rows), for standard error; the program then ends
// with exit status 1.
std::string terminalTooSmallMessage(TerminalSize size);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_TERMINAL_SIZE_H_
