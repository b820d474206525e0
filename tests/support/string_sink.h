// Test double of talvik-db's output: everything written is kept in text; a
// refusal can be set up to begin after a number of bytes.
#ifndef TALVIK_TESTS_SUPPORT_STRING_SINK_H_
#define TALVIK_TESTS_SUPPORT_STRING_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "inspect/output_sink.h"

namespace talvik::test_support {

class StringSink : public OutputSink {
 public:
  std::string text;
  std::size_t refuseAfter = std::string::npos;  // bytes accepted before the refusal
  int refusal = 0;                              // errno given from then on
  std::size_t flushes = 0;

  void write(std::string_view more) override {
    if (error_ != 0) return;
    if (refuseAfter != std::string::npos && text.size() + more.size() > refuseAfter) {
      text.append(more.substr(0, refuseAfter - text.size()));
      error_ = refusal;
      return;
    }
    text.append(more);
  }
  int flush() override {
    ++flushes;
    return error_;
  }
  int error() const override { return error_; }

 private:
  int error_ = 0;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_STRING_SINK_H_
