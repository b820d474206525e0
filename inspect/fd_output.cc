#include "inspect/fd_output.h"

#include <unistd.h>

#include <cerrno>

namespace talvik {

FdOutput::FdOutput(int fd, std::size_t bufferBytes) : fd_(fd), bufferBytes_(bufferBytes) {
  buffer_.reserve(bufferBytes_);
}

FdOutput::~FdOutput() { flush(); }

void FdOutput::write(std::string_view text) {
  if (error_ != 0) return;
  if (buffer_.size() + text.size() <= bufferBytes_) {
    buffer_.append(text);
    return;
  }
  writeOut(buffer_);
  buffer_.clear();
  if (text.size() >= bufferBytes_) {
    writeOut(text);
  } else {
    buffer_.append(text);
  }
}

int FdOutput::flush() {
  if (!buffer_.empty()) writeOut(buffer_);
  buffer_.clear();
  return error_;
}

void FdOutput::writeOut(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace talvik
