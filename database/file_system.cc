/*
 * Finishes a write whose store() was refused: EINTR is retried until store() succeeds, any other
 * errno is returned with 0 bytes written.
 */
#include "database/file_system.h"

#include <cerrno>

namespace talvik {

WriteResult WritableFile::afterRefusedStore(std::uint64_t offset,
                                            std::span<const std::uint8_t> bytes) {
  for (;;) {
    const int error = lastRefusal();
    if (error != EINTR) return {0, error};
    const std::int64_t stored = store(offset, bytes);
    if (stored >= 0) return {static_cast<std::size_t>(stored), 0};
  }
}

}  // namespace talvik
