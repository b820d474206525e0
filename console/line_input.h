// Answers read line by line from a redirected standard input.
#ifndef TALVIK_CONSOLE_LINE_INPUT_H_
#define TALVIK_CONSOLE_LINE_INPUT_H_

#include <string>

#include "console/failure_code.h"

namespace talvik {

class LineInput {
 public:
  virtual ~LineInput() = default;

  // The next line without its line feed (and without a carriage return just
  // before it). Fails with 62 at the end of the input.
  virtual FailureCode readLine(std::string& line) = 0;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_LINE_INPUT_H_
