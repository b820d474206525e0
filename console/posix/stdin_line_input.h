// Answers read line by line from a redirected standard input (or any
// descriptor): a line feed ends a line, a carriage return just before it is
// dropped, a last line without a line feed still counts (and loses one
// carriage return at its end too). Bytes are kept as they are, NUL
// included; in a UTF-8 locale a line is read as UTF-8 and becomes code page
// 437 text as typed characters do (base/code_page_437.h consoleTextOf), so
// that an answer is the same typed or read.
//
// A line keeps at most `maxLength` characters, as the line editor would;
// the rest is dropped as it is read, so a line without end (/dev/zero)
// takes no more memory than a short one. A carriage return counts as the
// end of the line only when the line fits: of a longer line, the first
// `maxLength` characters stay as they are.
//
// Every read waits in poll(), on the input and on the wake-up pipes of
// break requests (break_signal.h) and of job control (job_control.h): a
// SIGINT ends the wait at once, and a stop and continue, or a change of the
// terminal's size, has the screen shown again (setRedraw) while the wait
// goes on. Reads are buffered in a fixed buffer; a non-blocking descriptor
// with nothing to read yet is waited for.
#ifndef TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_
#define TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/code_page_437.h"
#include "console/line_editor.h"
#include "console/line_input.h"

namespace talvik {

class StdinLineInput : public LineInput {
 public:
  // Reads from `fd` (0 by default), which stays open while this lives, and
  // installs the break handler.
  explicit StdinLineInput(int fd = 0, std::size_t maxLength = kMaxAnswerLength,
                          LocaleCharset charset = LocaleCharset::kBytes);

  // Fails with 62 at the end of the input (and at every call after it),
  // with 57 when the descriptor refuses to be read, and with
  // failures::kBreakRequest when it would wait and a SIGINT has come since
  // this was made or since the last break it reported (the line begun is
  // then lost).
  FailureCode readLine(std::string& line) override;

  void setRedraw(std::function<void()> redraw) override { redraw_ = std::move(redraw); }

 private:
  // Reads more bytes into the buffer, which it expects empty.
  FailureCode fill();
  // True once for each SIGINT counted since the last call (or since this
  // was made).
  bool newBreak();

  int fd_;
  std::size_t maxLength_;
  LocaleCharset charset_;
  std::function<void()> redraw_;
  std::array<char, 4096> buffer_{};
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;    // end of the bytes read
  FailureCode ended_;      // the end of the input or the read error, once seen
  std::uint32_t breaksSeen_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_
