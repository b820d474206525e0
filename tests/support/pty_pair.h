// Test helper: a pseudo-terminal pair. The program side (`terminal`) is a
// real terminal for termios, window size and reads; the other side
// (`controller`) types into it and reads what it shows.
#ifndef TALVIK_TESTS_SUPPORT_PTY_PAIR_H_
#define TALVIK_TESTS_SUPPORT_PTY_PAIR_H_

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

namespace talvik {

class PtyPair {
 public:
  PtyPair() {
    controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
    const char* name = ::ptsname(controller_);
    if (name != nullptr) terminal_ = ::open(name, O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    if (terminal_ >= 0) ::close(terminal_);
    if (controller_ >= 0) ::close(controller_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return controller_ >= 0 && terminal_ >= 0; }
  int terminal() const { return terminal_; }
  int controller() const { return controller_; }

  // Bytes as if typed on the keyboard.
  void type(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(controller_, bytes.data(), bytes.size());
  }

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

}  // namespace talvik

#endif  // TALVIK_TESTS_SUPPORT_PTY_PAIR_H_
