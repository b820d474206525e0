/*
 * Records the writes and synchronisations of a generator run in memory, then repeats them against
 * real files under a clock. The capturing file and directory objects append to one shared
 * CapturedRun, so calls on both files keep their overall order. Replay walks that list once,
 * taking each write's bytes from the front of what remains, so it depends on the two vectors
 * staying in step. A separate digest lets the resulting files be compared.
 */
#include "bench/replay_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "database/segments/segment_writer.h"
#include "grid/graticule.h"

namespace talvik::bench {
namespace {

constexpr std::uint8_t kIndexFile = 0;
constexpr std::uint8_t kCoordinateFile = 1;

class CapturedFile final : public WritableFile {
 public:
  CapturedFile(CapturedRun& run, std::uint8_t file) : run_(run), file_(file) {}
  int sync() override {
    run_.calls.push_back({0, CallKind::kSync, file_, 0});
    return 0;
  }
  // Locking, truncating and closing report success without being recorded, so a replay leaves them
  // out.
  int lock() override { return 0; }
  int testLock() override { return 0; }
  int removeIfEmpty() override { return 0; }
  int truncate(std::uint64_t) override { return 0; }
  int close() override { return 0; }

 protected:
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // The narrow fields hold offsets below 4 GiB and lengths up to 255. Replay finds the next
    // write's bytes by adding up these lengths, so a cut-off length would shift all later writes.
    run_.calls.push_back({static_cast<std::uint32_t>(offset), CallKind::kWrite, file_,
                          static_cast<std::uint8_t>(bytes.size())});
    run_.bytes.insert(run_.bytes.end(), bytes.begin(), bytes.end());
    return static_cast<std::int64_t>(bytes.size());
  }
  int lastRefusal() const override { return 0; }

 private:
  CapturedRun& run_;
  const std::uint8_t file_;
};

class CapturedDirectory final : public SyncableDirectory {
 public:
  explicit CapturedDirectory(CapturedRun& run) : run_(run) {}
  int sync() override {
    run_.calls.push_back({0, CallKind::kSyncDirectory, 0, 0});
    return 0;
  }

 private:
  CapturedRun& run_;
};

}  // namespace

OpenedWritable CapturingFileSystem::open(const std::string&, OpenAccess) { return {nullptr, ENOENT}; }

OpenedWritable CapturingFileSystem::createExclusive(const std::string& path) {
  // Any name without the .NDX ending counts as the coordinate file.
  return {std::make_unique<CapturedFile>(run_, path.ends_with(".NDX") ? kIndexFile : kCoordinateFile),
          0};
}

OpenedDirectory CapturingFileSystem::openDirectoryOf(const std::string&) {
  return {std::make_unique<CapturedDirectory>(run_), 0};
}

OpenedReadable CapturingFileSystem::openForReading(const std::string&) { return {nullptr, ENOENT}; }

// Appends to `run` without clearing it; after a false return it holds the calls made up to the
// failure.
bool captureRun(const GridSpec& spec, CapturedRun& run) {
  CapturingFileSystem files(run);
  SegmentWriter database(files);
  return generateGraticule(database, "NAME", spec).ok() && database.closeDatabase().ok();
}

namespace {

// One fdatasync of a file, or when `file` is negative an fsync of the
// directory; false when it is refused.
bool syncOnce(int file, const std::string& directory) {
  if (file >= 0) return ::fdatasync(file) == 0;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

}  // namespace

ReplayTime replayCalls(const std::string& indexPath, const std::string& coordinatesPath,
                       const CapturedRun& run, bool withSyncs) {
  using Clock = std::chrono::steady_clock;
  ::unlink(indexPath.c_str());
  ::unlink(coordinatesPath.c_str());
  // The index path needs a directory part: "out/A.NDX" gives "out", the directory that gets
  // synchronised.
  const std::string directory = indexPath.substr(0, indexPath.find_last_of('/'));
  const auto start = Clock::now();
  // There is no O_TRUNC, so the files start empty because of the unlinks above, which stay outside
  // the timing. The array order must match kIndexFile and kCoordinateFile.
  const int files[2] = {::open(indexPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666),
                        ::open(coordinatesPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
  bool failed = files[0] < 0 || files[1] < 0;
  Clock::duration inSyncs{};
  const std::uint8_t* bytes = run.bytes.data();
  for (const FileCall& call : run.calls) {
    if (failed) break;
    if (call.kind == CallKind::kWrite) {
      // A short write counts as a failure too.
      failed = ::pwrite(files[call.file], bytes, call.length, call.offset) != call.length;
      // After writes of 20 and 16 bytes the pointer stands at byte 36.
      bytes += call.length;
    } else if (withSyncs) {
      const auto syncStart = Clock::now();
      failed = !syncOnce(call.kind == CallKind::kSync ? files[call.file] : -1, directory);
      inSyncs += Clock::now() - syncStart;
    }
  }
  ::close(files[1]);
  ::close(files[0]);
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  if (failed) return {};
  return {elapsed.count(), std::chrono::duration<double>(inSyncs).count()};
}

std::uint64_t fileDigest(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  // An empty file yields this starting value, which keeps it distinct from the 0 of a file that
  // cannot be opened.
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  unsigned char block[65536];
  std::size_t read;
  while ((read = std::fread(block, 1, sizeof block, file)) > 0) {
    for (std::size_t i = 0; i < read; ++i) digest = (digest ^ block[i]) * 0x100000001b3ULL;
  }
  std::fclose(file);
  return digest;
}

}  // namespace talvik::bench
