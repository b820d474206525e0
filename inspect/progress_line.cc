/*
 * Rewrites one terminal line in update and blanks it in clear; percent_ serves both to skip
 * repeated percents and to tell whether anything is on the screen.
 */
#include "inspect/progress_line.h"

namespace talvik {

ProgressLine::ProgressLine(OutputSink& terminal, std::string label, bool isTerminal,
                           std::uint64_t records)
    : terminal_(terminal), label_(std::move(label)), shown_(isTerminal && records > kLongWork) {}

void ProgressLine::update(std::uint64_t done, std::uint64_t total) {
  if (!shown_ || total == 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == percent_) return;
  percent_ = percent;
  const std::string line = "talvik-db: " + label_ + ": " + std::to_string(percent) + "%";
  width_ = line.size();
  terminal_.write("\r" + line);
  terminal_.flush();
}

void ProgressLine::clear() {
  if (percent_ < 0) return;
  terminal_.write("\r" + std::string(width_, ' ') + "\r");
  terminal_.flush();
  // A second clear, such as the destructor's, then writes nothing.
  percent_ = -1;
}

}  // namespace talvik
