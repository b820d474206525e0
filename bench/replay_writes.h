// The floor of the graticule benchmark: the file calls of a generator run
// that reach the medium (every positioned write and every synchronisation,
// in their order) captured in memory through the file layer, then replayed
// with nothing but the bare system calls in a loop.
#ifndef TALVIK_BENCH_REPLAY_WRITES_H_
#define TALVIK_BENCH_REPLAY_WRITES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/files/file_system.h"
#include "grid/grid_spec.h"

namespace talvik::bench {

enum class CallKind : std::uint8_t { kWrite, kSync, kSyncDirectory };

struct FileCall {
  std::uint32_t offset;  // of a write
  CallKind kind;
  std::uint8_t file;    // 0 index, 1 coordinates
  std::uint8_t length;  // of a write: 20 or 16 bytes, which follow in `bytes`
};

struct CapturedRun {
  std::vector<FileCall> calls;
  std::vector<std::uint8_t> bytes;  // the bytes of every write, one after the other
};

// A file layer that makes nothing: both files are new, every write and
// synchronisation is appended to a CapturedRun.
class CapturingFileSystem : public FileSystem {
 public:
  explicit CapturingFileSystem(CapturedRun& run) : run_(run) {}
  OpenedWritable open(const std::string& path, OpenAccess access) override;
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override;
  OpenedReadable openForReading(const std::string& path) override;

 private:
  CapturedRun& run_;
};

// Generates `spec` as NAME into a CapturingFileSystem. Returns false when the
// generator fails.
bool captureRun(const GridSpec& spec, CapturedRun& run);

struct ReplayTime {
  double seconds = -1.0;     // the whole replay; negative when a call failed
  double syncSeconds = 0.0;  // of it, in the synchronisations
};

// Removes both files, creates them afresh and makes every call of `run` with
// one pwrite, fdatasync or (for the directory) open, fsync and close each;
// synchronisations are left out when `withSyncs` is false.
ReplayTime replayCalls(const std::string& indexPath, const std::string& coordinatesPath,
                       const CapturedRun& run, bool withSyncs);

// A 64-bit FNV-1a digest of a file's bytes, to compare two runs' files
// without holding them; 0 when the file cannot be read.
std::uint64_t fileDigest(const std::string& path);

}  // namespace talvik::bench

#endif  // TALVIK_BENCH_REPLAY_WRITES_H_
