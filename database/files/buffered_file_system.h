// A file layer that gathers a writer's records into large writes: each file
// opened through it keeps one buffer (1 MiB) of bytes that follow each other,
// and hands it to the file layer below in one write when a write does not
// continue it, when it is full, and before a sync or a close. A lock and a
// lock test go straight through: they do not depend on the bytes written.
// For writers that may buffer (the GDAL driver); talvik's generator writes
// each record with one write of its own and does not use it.
//
// A refusal of a buffered write reaches the caller at the call that hands
// the buffer on (a later write, the sync or the close): a short write there
// as a short count of 0 bytes, any other refusal as its errno. The buffer's
// bytes are then dropped. A cut (truncate) drops the buffered bytes from its
// length on and hands the rest on before it cuts the file below.
#ifndef TALVIK_DATABASE_BUFFERED_FILE_SYSTEM_H_
#define TALVIK_DATABASE_BUFFERED_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>

#include "database/files/file_system.h"

namespace talvik {

class BufferedFileSystem final : public FileSystem {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  // REQUIRES: `below` outlives this and every file opened through it.
  explicit BufferedFileSystem(FileSystem& below) : below_(below) {}

  OpenedWritable open(const std::string& path, OpenAccess access) override;
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override {
    return below_.openDirectoryOf(path);
  }
  OpenedReadable openForReading(const std::string& path) override {
    return below_.openForReading(path);
  }

 private:
  FileSystem& below_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_BUFFERED_FILE_SYSTEM_H_
