// A progress line for long work: "talvik-db: check GRID1: 42%" on standard
// error, rewritten in place (carriage return) each time the whole percent
// grows, and wiped at the end. Shown only when standard error is a terminal
// and the work is more than kLongWork records; otherwise it writes nothing.
#ifndef TALVIK_INSPECT_PROGRESS_LINE_H_
#define TALVIK_INSPECT_PROGRESS_LINE_H_

#include <cstdint>
#include <string>

#include "inspect/output_sink.h"

namespace talvik {

class ProgressLine {
 public:
  static constexpr std::uint64_t kLongWork = 1'000'000;  // records

  // records: index and coordinate records the work goes through.
  ProgressLine(OutputSink& terminal, std::string label, bool isTerminal, std::uint64_t records);
  ~ProgressLine() { clear(); }

  bool shown() const { return shown_; }
  // REQUIRES: done <= total.
  void update(std::uint64_t done, std::uint64_t total);
  // Wipes the line (if one was written); update() may write it again.
  void clear();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  OutputSink& terminal_;
  std::string label_;
  bool shown_;
  int percent_ = -1;  // on the screen; -1: nothing
  std::size_t width_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_PROGRESS_LINE_H_
