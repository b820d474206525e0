/*
 * Makes a store again for as long as signals interrupt it, and probes a file for a writer's lock
 * through a short-lived read-only open.
 */
#include "database/files/file_system.h"

#include <cerrno>

namespace talvik {

WriteResult WritableFile::afterRefusedStore(std::uint64_t offset,
                                            std::span<const std::uint8_t> bytes) {
  for (;;) {
    // Read before the next store, which may replace it.
    const int error = lastRefusal();
    if (error != EINTR) return {0, error};
    const std::int64_t stored = store(offset, bytes);
    if (stored >= 0) return {static_cast<std::size_t>(stored), 0};
  }
}

int testWriterLock(FileSystem& files, const std::string& path) {
  OpenedWritable opened = files.open(path, OpenAccess::kReadOnly);
  if (opened.error != 0) return opened.error;
  // Kept across the close, whose own result is not reported.
  const int locked = opened.file->testLock();
  opened.file->close();
  return locked;
}

}  // namespace talvik
