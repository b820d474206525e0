#include "console/posix/stdin_line_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/posix/break_signal.h"
#include "console/posix/job_control.h"

namespace talvik {

StdinLineInput::StdinLineInput(int fd, std::size_t maxLength, LocaleCharset charset)
    : fd_(fd), maxLength_(maxLength), charset_(charset) {
  installBreakSignal();
  breaksSeen_ = breakSignalCount();
}

bool StdinLineInput::newBreak() {
  const std::uint32_t count = breakSignalCount();
  if (count == breaksSeen_) return false;
  breaksSeen_ = count;
  return true;
}

FailureCode StdinLineInput::fill() {
  start_ = end_ = 0;
  if (fd_ < 0) {
    ended_ = failures::kDeviceIoError;
    return ended_;
  }
  for (;;) {
    // The count, not the pipe, tells a break: one that came just before the
    // wait counts as well, and a byte left from an earlier one does not.
    if (newBreak()) return failures::kBreakRequest;
    // Negative descriptors (no pipe) are passed over by poll().
    pollfd fds[3] = {{fd_, POLLIN, 0}, {breakSignalFd(), POLLIN, 0}, {screenLossFd(), POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      fds[0].revents = POLLIN;  // poll() itself failed: let read() decide
    }
    if (fds[1].revents != 0) {
      drainBreakSignal();  // the count stays for the keyboard to see
      continue;
    }
    if (fds[2].revents != 0) answerScreenLoss(redraw_);
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return kNoFailure;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    ended_ = n < 0 ? failures::kDeviceIoError : failures::kInputPastEnd;
    return ended_;
  }
}

FailureCode StdinLineInput::readLine(std::string& line) {
  line.clear();
  bool begun = false;  // bytes of this line were read (an empty last line has none)
  bool cut = false;    // bytes were dropped past the limit
  // A UTF-8 character has at most four bytes: the bytes of maxLength_ of them.
  const std::size_t limit = charset_ == LocaleCharset::kUtf8 ? 4 * maxLength_ : maxLength_;
  for (;;) {
    if (start_ == end_) {
      const FailureCode read = ended_.failed() ? ended_ : fill();
      if (read == failures::kBreakRequest) return read;
      if (read.failed()) {
        if (!begun) return read;
        break;  // the last line, without a line feed
      }
    }
    const char* from = buffer_.data() + start_;
    const std::size_t available = end_ - start_;
    const void* lf = std::memchr(from, '\n', available);
    const std::size_t length =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : available;
    const std::size_t kept = std::min(length, limit - line.size());
    line.append(from, kept);
    cut = cut || kept < length;
    begun = true;
    start_ += length;
    if (lf != nullptr) {
      ++start_;
      break;
    }
  }
  if (charset_ == LocaleCharset::kUtf8) {
    line = consoleTextOf(line, charset_);
    if (line.size() > maxLength_) {
      line.resize(maxLength_);
      cut = true;
    }
  }
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  return kNoFailure;
}

}  // namespace talvik
