/*
 * Keeps files in memory together with a log of the steps taken on them, and rebuilds from that log
 * what a medium would hold after a power cut. Writable file objects hold no bytes of their own:
 * their changes go through record(), which applies a step to the live files and appends it to the
 * log. afterCut() replays the start of the log over the initial files with the same applyStep(),
 * but holds writes and cuts back until their path is synchronised.
 */
#include "tests/support/power_cut_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>


namespace talvik::test_support {
namespace {

// Shared by record() for the live files and by afterCut() for the durable ones, so both follow the
// same rules for gaps and lengths.
void applyStep(PowerCutFileSystem::Files& files, const PowerCutFileSystem::Step& step) {
  using Kind = PowerCutFileSystem::StepKind;
  switch (step.kind) {
    case Kind::kCreate:
      files[step.path];
      break;
    case Kind::kRemove:
      files.erase(step.path);
      break;
    case Kind::kWrite: {
      PowerCutFileSystem::Bytes& bytes = files[step.path];
      // A write past the end grows the file and leaves zeros in the gap: 3 bytes at offset 4 of a
      // 2-byte file give end 7, with bytes 2 and 3 zero. The same happens in afterCut() when an
      // earlier write was dropped and a later one kept.
      const std::size_t end = static_cast<std::size_t>(step.offset) + step.bytes.size();
      if (bytes.size() < end) bytes.resize(end);
      std::copy(step.bytes.begin(), step.bytes.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(step.offset));
      break;
    }
    case Kind::kTruncate:
      // For a cut, offset carries the new length; a length beyond the current one extends the file
      // with zeros.
      files[step.path].resize(static_cast<std::size_t>(step.offset));
      break;
    case Kind::kSync:
      // Moves no bytes; a synchronisation matters to afterCut() alone, as the point where
      // held-back steps become durable.
      break;
  }
}

class PowerCutFile final : public WritableFile {
 public:
  // Keeps a reference to the file system, which must outlive this file. State is looked up by
  // path, so two opens of one path see each other's writes at once.
  PowerCutFile(PowerCutFileSystem& files, std::string path, bool writable)
      : files_(files), path_(std::move(path)), writable_(writable) {}

  int sync() override {
    if (closed_) return EBADF;
    files_.record({PowerCutFileSystem::StepKind::kSync, path_, 0, {}});
    return 0;
  }
  int lock() override { return closed_ || !writable_ ? EBADF : 0; }
  int testLock() override { return closed_ ? EBADF : 0; }
  int removeIfEmpty() override {
    if (closed_) return EBADF;
    const auto found = files_.files().find(path_);
    if (found == files_.files().end()) return ENOENT;
    if (!found->second.empty()) return ENOTEMPTY;
    files_.record({PowerCutFileSystem::StepKind::kRemove, path_, 0, {}});
    return 0;
  }
  int truncate(std::uint64_t length) override {
    if (closed_ || !writable_) return EBADF;
    files_.record({PowerCutFileSystem::StepKind::kTruncate, path_, length, {}});
    return 0;
  }
  int close() override {
    if (closed_) return EBADF;
    closed_ = true;
    return 0;
  }

 protected:
  // Returns the count stored, or -1 with the reason left in refusal_ for lastRefusal(). A write
  // that fits in part is recorded with just that part and gives a short count; ENOSPC is kept for
  // a non-empty write of which nothing fits.
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (closed_ || !writable_) {
      refusal_ = EBADF;
      return -1;
    }
    const std::size_t fits = files_.room(path_, offset, bytes.size());
    if (fits == 0 && !bytes.empty()) {
      refusal_ = ENOSPC;
      return -1;
    }
    files_.record({PowerCutFileSystem::StepKind::kWrite, path_, offset,
                   PowerCutFileSystem::Bytes(bytes.begin(), bytes.begin() +
                                                                static_cast<std::ptrdiff_t>(fits))});
    return static_cast<std::int64_t>(fits);
  }
  int lastRefusal() const override { return refusal_; }

 private:
  PowerCutFileSystem& files_;
  std::string path_;
  bool writable_;
  bool closed_ = false;
  int refusal_ = 0;
};

// The bytes a file held when it was opened.
class SnapshotFile final : public ReadableFile {
 public:
  explicit SnapshotFile(PowerCutFileSystem::Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= bytes_.size()) return {0, 0};
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return {n, 0};
  }

 private:
  PowerCutFileSystem::Bytes bytes_;
};

class DurableDirectory final : public SyncableDirectory {
 public:
  // Adds no step to the log, so a directory synchronisation does not shift the step counts a test
  // passes to afterCut().
  int sync() override { return 0; }
};

}  // namespace

void PowerCutFileSystem::addFile(const std::string& path, Bytes contents) {
  // Stored twice because no step is recorded: afterCut() starts from initial_ and would otherwise
  // not know the file.
  initial_[path] = contents;
  files_[path] = std::move(contents);
}

// Only growth costs room; overwriting existing bytes is free, while a gap before the offset
// counts. With capacity 100, 90 bytes used and a 40-byte file, 20 bytes at offset 35 grow it by
// 15; 10 are free, so 5 are cut off and 15 fit.
std::size_t PowerCutFileSystem::room(const std::string& path, std::uint64_t offset,
                                     std::size_t length) const {
  std::uint64_t used = 0;
  for (const auto& [name, bytes] : files_) used += bytes.size();
  const auto found = files_.find(path);
  const std::uint64_t size = found == files_.end() ? 0 : found->second.size();
  const std::uint64_t growth = offset + length > size ? offset + length - size : 0;
  const std::uint64_t free = capacity_ > used ? capacity_ - used : 0;
  if (growth <= free) return length;
  const std::uint64_t cut = growth - free;
  return cut >= length ? 0 : static_cast<std::size_t>(length - cut);
}

void PowerCutFileSystem::record(Step step) {
  // Applied before the move below, which empties the step.
  applyStep(files_, step);
  steps_.push_back(std::move(step));
}

OpenedWritable PowerCutFileSystem::open(const std::string& path, OpenAccess access) {
  if (files_.count(path) == 0) return {nullptr, ENOENT};
  return {std::make_unique<PowerCutFile>(*this, path, access != OpenAccess::kReadOnly), 0};
}

OpenedWritable PowerCutFileSystem::createExclusive(const std::string& path) {
  if (files_.count(path) != 0) return {nullptr, EEXIST};
  record({StepKind::kCreate, path, 0, {}});
  return {std::make_unique<PowerCutFile>(*this, path, true), 0};
}

OpenedDirectory PowerCutFileSystem::openDirectoryOf(const std::string&) {
  return {std::make_unique<DurableDirectory>(), 0};
}

OpenedReadable PowerCutFileSystem::openForReading(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) return {nullptr, ENOENT};
  // The snapshot gets its own copy of the bytes, so later steps do not show through it.
  return {std::make_unique<SnapshotFile>(found->second), 0};
}

PowerCutFileSystem::Files PowerCutFileSystem::afterCut(
    std::size_t count, const std::function<bool(const Step&)>& keep) const {
  Files durable = initial_;
  // The pointers refer to elements of steps_, so keep() must not cause a new step to be recorded.
  std::map<std::string, std::vector<const Step*>> pending;  // not yet synchronised
  for (std::size_t i = 0; i < count && i < steps_.size(); ++i) {
    const Step& step = steps_[i];
    switch (step.kind) {
      case StepKind::kCreate:
      case StepKind::kRemove:
        applyStep(durable, step);
        // Held-back writes of a removed file must go too: applying one later would bring the file
        // back, since applyStep() makes a missing entry.
        pending.erase(step.path);
        break;
      case StepKind::kWrite:
      case StepKind::kTruncate:
        pending[step.path].push_back(&step);
        break;
      case StepKind::kSync:
        // Applied in recorded order, so where writes overlap the later one wins. Without a
        // synchronisation they stay in pending for keep() to decide.
        for (const Step* written : pending[step.path]) applyStep(durable, *written);
        pending.erase(step.path);
        break;
    }
  }
  for (const auto& [path, steps] : pending) {
    for (const Step* step : steps) {
      if (keep(*step)) applyStep(durable, *step);
    }
  }
  return durable;
}

}  // namespace talvik::test_support
