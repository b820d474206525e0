/*
 * Collects output in a fixed buffer and hands it to a file descriptor, either from copied text
 * (write) or from space the caller fills itself (room, then commit). The first failed write sets
 * error_, after which nothing more reaches the descriptor.
 */
#include "inspect/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvik {

FdOutput::FdOutput(int fd, std::size_t bufferBytes)
    : fd_(fd), bufferBytes_(bufferBytes), buffer_(new char[bufferBytes == 0 ? 1 : bufferBytes]) {}

FdOutput::~FdOutput() { flush(); }

void FdOutput::write(std::string_view text) {
  if (error_ != 0) return;
  if (held_ + text.size() <= bufferBytes_) {
    std::memcpy(buffer_.get() + held_, text.data(), text.size());
    held_ += text.size();
    return;
  }
  // What is held must go out first, or the new text would overtake it.
  flush();
  if (text.size() >= bufferBytes_) {
    writeOut(text);
  } else {
    std::memcpy(buffer_.get(), text.data(), text.size());
    held_ = text.size();
  }
}

char* FdOutput::room(std::size_t bytes) {
  // Chooses afresh which memory commit() will take the bytes from, so a room that was never
  // committed leaves nothing behind.
  inLarge_ = false;
  if (held_ + bytes <= bufferBytes_) return buffer_.get() + held_;
  flush();
  if (bytes <= bufferBytes_) return buffer_.get();
  inLarge_ = true;
  if (large_.size() < bytes) large_.resize(bytes);
  return large_.data();
}

void FdOutput::commit(std::size_t used) {
  if (error_ != 0) return;
  if (inLarge_) {
    inLarge_ = false;
    writeOut(std::string_view(large_.data(), used));
    return;
  }
  held_ += used;
}

int FdOutput::flush() {
  if (held_ != 0) writeOut(std::string_view(buffer_.get(), held_));
  held_ = 0;
  return error_;
}

void FdOutput::writeOut(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted call is tried again with the same bytes; a short write continues with the
      // rest.
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace talvik
