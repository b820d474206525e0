#include "console/posix/stdin_line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace talvik {
namespace {
constexpr std::size_t kReadSize = 4096;

// Sets `line` to buffer[start, end), less one carriage return at its end.
void takeLine(const std::string& buffer, std::size_t start, std::size_t end, std::string& line) {
  if (end > start && buffer[end - 1] == '\r') --end;
  line.assign(buffer, start, end - start);
}
}  // namespace

StdinLineInput::StdinLineInput(int fd) : fd_(fd) {}

bool StdinLineInput::fill() {
  if (ended_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[kReadSize];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking input with nothing in it yet: wait for more.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    ended_ = true;
    failed_ = n < 0;
    return false;
  }
}

FailureCode StdinLineInput::readLine(std::string& line) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', searched);
    if (lf != std::string::npos) {
      takeLine(buffer_, start_, lf, line);
      start_ = lf + 1;
      return kNoFailure;
    }
    searched = buffer_.size() - start_;  // offset after fill() moves the data
    if (!fill()) break;
  }
  if (start_ < buffer_.size()) {
    takeLine(buffer_, start_, buffer_.size(), line);
    start_ = buffer_.size();
    return kNoFailure;
  }
  line.clear();
  return failed_ ? failures::kDeviceIoError : failures::kInputPastEnd;
}

}  // namespace talvik
