// Test helper: a pipe whose write end stands in for a terminal or a file,
// and whose read end collects what was written.
#ifndef TALVIK_TESTS_SUPPORT_PIPE_CAPTURE_H_
#define TALVIK_TESTS_SUPPORT_PIPE_CAPTURE_H_

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace talvik {

class PipeCapture {
 public:
  PipeCapture() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~PipeCapture() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    closeWriteEnd();
  }
  PipeCapture(const PipeCapture&) = delete;
  PipeCapture& operator=(const PipeCapture&) = delete;

  int writeFd() const { return fds_[1]; }
  int readFd() const { return fds_[0]; }

  void closeWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

  void put(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(fds_[1], bytes.data(), bytes.size());
  }

  // Everything written since the last call.
  std::string take() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2];
};

}  // namespace talvik

#endif  // TALVIK_TESTS_SUPPORT_PIPE_CAPTURE_H_
