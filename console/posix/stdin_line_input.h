// Answers read line by line from a redirected standard input (or any
// descriptor): a line feed ends a line, a carriage return just before it is
// dropped, a last line without a line feed still counts (and loses one
// carriage return at its end too). Bytes are kept as they are, NUL
// included; the length is not limited here. Reads are buffered; a
// non-blocking descriptor with nothing to read yet is waited for.
#ifndef TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_
#define TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_

#include <string>

#include "console/line_input.h"

namespace talvik {

class StdinLineInput : public LineInput {
 public:
  // Reads from `fd` (0 by default), which stays open while this lives.
  explicit StdinLineInput(int fd = 0);

  // Fails with 62 at the end of the input (and at every call after it), and
  // with 57 when the descriptor refuses to be read.
  FailureCode readLine(std::string& line) override;

 private:
  // Reads more bytes into buffer_; false at the end of input or an error.
  bool fill();

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;  // first byte of buffer_ not yet handed out
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_STDIN_LINE_INPUT_H_
