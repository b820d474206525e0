// Small helpers over file descriptors that retry interrupted calls.
#ifndef TALVIK_CONSOLE_POSIX_FD_IO_H_
#define TALVIK_CONSOLE_POSIX_FD_IO_H_

#include <string_view>

namespace talvik {

// Writes all of `bytes`, retrying after signals and partial writes.
// Returns false when the descriptor refuses (the bytes are then lost: a
// terminal or file that refuses output has nowhere else to report to).
bool writeAll(int fd, std::string_view bytes);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_FD_IO_H_
