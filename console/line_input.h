// Answers read line by line from a redirected standard input.
#ifndef TALVIK_CONSOLE_LINE_INPUT_H_
#define TALVIK_CONSOLE_LINE_INPUT_H_

#include <functional>
#include <string>

#include "base/failure_code.h"

namespace talvik {

class LineInput {
 public:
  virtual ~LineInput() = default;

  // The next line without its line feed (and without a carriage return just
  // before it). Fails with 62 at the end of the input, and with
  // failures::kBreakRequest when a break request arrives while it waits.
  virtual FailureCode readLine(std::string& line) = 0;

  // While the device waits, the screen may need drawing again (the program
  // was stopped and continued, or the terminal changed its size): the
  // device then calls `redraw`, which shows the screen anew, and goes on
  // waiting. An empty function stops the calls. A device that never waits
  // on a terminal ignores it.
  virtual void setRedraw(std::function<void()> /*redraw*/) {}
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_LINE_INPUT_H_
