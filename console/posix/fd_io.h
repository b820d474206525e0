// Small helpers over file descriptors that retry interrupted calls.
#ifndef TALVIK_CONSOLE_POSIX_FD_IO_H_
#define TALVIK_CONSOLE_POSIX_FD_IO_H_

#include <string_view>

namespace talvik {

// Writes all of `bytes`, retrying after signals and partial writes.
// Returns false when the descriptor refuses (the bytes are then lost: a
// terminal or file that refuses output has nowhere else to report to).
bool writeAll(int fd, std::string_view bytes);

// A display's output descriptor (standard output): writes all of each text
// with writeAll, and keeps the errno of the first refused write. After a
// refusal nothing more is written, so what did reach the device never has a
// hole in its middle.
class OutputDescriptor {
 public:
  explicit OutputDescriptor(int fd) : fd_(fd) {}

  void write(std::string_view bytes);
  int fd() const { return fd_; }
  // The errno of the first refused write; 0 while every write went through.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_FD_IO_H_
