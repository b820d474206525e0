// Output into an open file descriptor (standard output, standard error or a
// file named with -o), held in a 64 KiB buffer and handed to write(2) in
// whole blocks. A write interrupted by a signal is made again; a short count
// is continued. A refusal (EPIPE from a closed pipe once SIGPIPE is ignored,
// ENOSPC from a full disk, EIO) is kept as error() and ends the writing.
#ifndef TALVIK_INSPECT_FD_OUTPUT_H_
#define TALVIK_INSPECT_FD_OUTPUT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "inspect/output_sink.h"

namespace talvik {

class FdOutput : public OutputSink {
 public:
  // bufferBytes 0: every write goes straight to the descriptor.
  // REQUIRES: fd stays open for the life of this object.
  explicit FdOutput(int fd, std::size_t bufferBytes = 64 * 1024);
  ~FdOutput() override;  // flushes; a refusal then is lost (flush first)

  void write(std::string_view text) override;
  // Room in the buffer, emptied first when it has not enough left; room for
  // more than the whole buffer goes straight to the descriptor at commit.
  char* room(std::size_t bytes) override;
  void commit(std::size_t used) override;
  int flush() override;
  int error() const override { return error_; }

  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

 private:
  void writeOut(std::string_view bytes);

  int fd_;
  std::size_t bufferBytes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t held_ = 0;  // bytes of buffer_ in use
  std::string large_;     // the room asked for that the buffer cannot give
  bool inLarge_ = false;  // the last room() was large_
  int error_ = 0;
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_FD_OUTPUT_H_
