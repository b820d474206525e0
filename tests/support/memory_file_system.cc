/*
 * Keeps files, directories, locks and planned failures in maps, so code that writes through file
 * handles can be tested without a disk. The writable files it hands out hold just a handle number
 * and pass their calls back to the file system, where the path, access and lock of each handle
 * live. The refuse and limit methods fill tables that later operations consult, mostly before
 * their ordinary checks. Operations that change or sync something also add a line to one shared
 * call log, so their order can be read back. The objects handed out for writing and for directory
 * syncs refer to the file system and must not outlive it.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace talvik {
namespace {

// The directory part of a path without trailing slashes: "a/b/F" -> "a/b",
// "/F" -> "/", "F" -> "".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  std::string parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  // An empty rest here means the last slash was the first character, so the parent is the root; a
  // path without a slash has already returned "".
  return parent.empty() ? "/" : parent;
}

// Gives the error planned for the path, or 0 when none is, so callers can test the result
// directly.
template <typename Map>
int refusal(const Map& refusals, const std::string& path) {
  const auto found = refusals.find(path);
  return found == refusals.end() ? 0 : found->second;
}

}  // namespace

class MemoryFileSystem::File final : public WritableFile {
 public:
  File(MemoryFileSystem& files, FileHandle handle) : files_(files), handle_(handle) {}
  ~File() override {
    // After close() the handle is 0, so a file closed by hand is not closed a second time here.
    if (handle_ != 0) files_.close(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int sync() override { return files_.sync(handle_); }
  int lock() override { return files_.lock(handle_); }
  int testLock() override { return files_.testLock(handle_); }
  int removeIfEmpty() override { return files_.removeIfEmpty(handle_); }
  int truncate(std::uint64_t length) override { return files_.truncate(handle_, length); }
  int close() override {
    if (handle_ == 0) return EBADF;
    // The handle is zeroed before the result is known, so even a refused close leaves the object
    // closed and a second close() gives EBADF.
    return files_.close(std::exchange(handle_, 0));
  }

 protected:
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // A short write is no refusal: its smaller count is returned. Each store overwrites the
    // remembered refusal, so a success resets it to 0.
    const WriteResult written = files_.writeAt(handle_, offset, bytes);
    refusal_ = written.error;
    return written.error != 0 ? -1 : static_cast<std::int64_t>(written.written);
  }
  int lastRefusal() const override { return refusal_; }

 private:
  MemoryFileSystem& files_;
  FileHandle handle_;  // 0 once closed
  int refusal_ = 0;
};

// Counts itself in the file system's openDirectories_ for as long as it lives; copying is deleted,
// which keeps that count right.
class MemoryFileSystem::Directory final : public SyncableDirectory {
 public:
  Directory(MemoryFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    ++files_.openDirectories_;
  }
  ~Directory() override { --files_.openDirectories_; }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  int sync() override { return files_.syncDirectory(path_); }

 private:
  MemoryFileSystem& files_;
  std::string path_;
};

namespace {

// The bytes a file held when it was opened for reading.
class Snapshot final : public ReadableFile {
 public:
  explicit Snapshot(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // Also keeps the subtraction below from wrapping. With 10 bytes held, a read of 16 at offset 8
    // copies 2.
    if (offset >= bytes_.size()) return {};
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return {n, 0};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

// The held files close themselves through handles_ and the call log, so they must go while those
// members still exist.
MemoryFileSystem::~MemoryFileSystem() { heldByOthers_.clear(); }

bool MemoryFileSystem::parentExists(const std::string& path) const {
  const std::string parent = parentOf(path);
  return parent.empty() || parent == "." || parent == "/" || directories_.contains(parent);
}

// Each open gets a new number, so two opens of one path have separate access and lock state.
OpenedWritable MemoryFileSystem::addHandle(const std::string& path, OpenAccess access) {
  const FileHandle handle = nextHandle_++;
  handles_[handle] = Handle{path, access};
  lastAccess_[path] = access;
  return {std::make_unique<File>(*this, handle), 0};
}

// A handle never conflicts with its own lock, so locking it again succeeds.
bool MemoryFileSystem::lockedByAnother(FileHandle file, const std::string& path) const {
  return std::any_of(handles_.begin(), handles_.end(), [&](const auto& entry) {
    return entry.first != file && entry.second.path == path && entry.second.locked;
  });
}

// The planned refusal is keyed by path and access together, so one mode can fail while another
// opens. A missing parent gives ENOTDIR, which keeps it apart from a missing file, ENOENT.
OpenedWritable MemoryFileSystem::open(const std::string& path, OpenAccess access) {
  if (const auto found = openRefusals_.find({path, access}); found != openRefusals_.end()) {
    return {nullptr, found->second};
  }
  if (!parentExists(path)) return {nullptr, ENOTDIR};
  if (directories_.contains(path)) return {nullptr, EISDIR};
  if (!files_.contains(path)) return {nullptr, ENOENT};
  return addHandle(path, access);
}

OpenedWritable MemoryFileSystem::createExclusive(const std::string& path) {
  if (const int error = refusal(createRefusals_, path)) return {nullptr, error};
  if (!parentExists(path)) return {nullptr, ENOTDIR};
  if (directories_.contains(path) || files_.contains(path)) return {nullptr, EEXIST};
  files_.try_emplace(path);
  calls_.push_back("create " + path);
  return addHandle(path, OpenAccess::kReadWrite);
}

// A bare file name gives ".", and that is the spelling under which refusals and sync calls are
// found. The directory's existence is not checked.
OpenedDirectory MemoryFileSystem::openDirectoryOf(const std::string& path) {
  const std::string parent = parentOf(path);
  std::string directory = parent.empty() ? std::string(".") : parent;
  if (const int error = refusal(directoryOpenRefusals_, directory)) return {nullptr, error};
  return {std::make_unique<Directory>(*this, std::move(directory)), 0};
}

// Shares the read-only refusals with open(), but registers no handle, so such readers do not show
// in isOpen() or openHandleCount().
OpenedReadable MemoryFileSystem::openForReading(const std::string& path) {
  if (const auto found = openRefusals_.find({path, OpenAccess::kReadOnly});
      found != openRefusals_.end()) {
    return {nullptr, found->second};
  }
  if (directories_.contains(path)) return {nullptr, EISDIR};
  const auto found = files_.find(path);
  if (found == files_.end()) return {nullptr, ENOENT};
  // The bytes are copied, so later writes do not change what this reader sees.
  return {std::make_unique<Snapshot>(found->second), 0};
}

// Uses the ordinary open and lock, so planned refusals apply here too. On success the handle stays
// open, and counted, until the file system is destroyed; on failure it closes on return.
int MemoryFileSystem::holdLock(const std::string& path) {
  OpenedWritable opened = open(path, OpenAccess::kReadWrite);
  if (opened.error != 0) return opened.error;
  const int error = opened.file->lock();
  if (error == 0) heldByOthers_.push_back(std::move(opened.file));
  return error;
}

int MemoryFileSystem::lock(FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  const std::string& path = handle->second.path;
  if (const int error = refusal(lockRefusals_, path)) return error;
  if (handle->second.access == OpenAccess::kReadOnly) return EBADF;
  if (lockedByAnother(file, path)) return EWOULDBLOCK;
  handle->second.locked = true;
  calls_.push_back("lock " + path);
  return 0;
}

// Takes no lock and logs nothing; unlike lock(), it accepts a read-only handle.
int MemoryFileSystem::testLock(FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  const std::string& path = handle->second.path;
  if (const int error = refusal(lockRefusals_, path)) return error;
  return lockedByAnother(file, path) ? EWOULDBLOCK : 0;
}

int MemoryFileSystem::sync(FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  const std::string& path = handle->second.path;
  // Logged before the refusal is looked up, so failed syncs appear in the log too.
  calls_.push_back("sync " + path);
  return syncRefusal(path);
}

int MemoryFileSystem::syncDirectory(const std::string& directory) {
  calls_.push_back("syncdir " + directory);
  return syncRefusal(directory);
}

// Uses up the granted successes first: with granted 2, two syncs succeed and the third and later
// ones fail. Files and directories share this table.
int MemoryFileSystem::syncRefusal(const std::string& path) {
  const auto found = syncRefusals_.find(path);
  if (found == syncRefusals_.end()) return 0;
  if (found->second.granted == 0) return found->second.error;
  --found->second.granted;
  return 0;
}

int MemoryFileSystem::removeIfEmpty(FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  const std::string path = handle->second.path;
  const auto found = files_.find(path);
  if (found == files_.end()) return ENOENT;
  if (!found->second.empty()) return ENOTEMPTY;
  // The handle stays registered and must still be closed; a truncate through it now gives ENOENT.
  files_.erase(found);
  calls_.push_back("remove " + path);
  return 0;
}

int MemoryFileSystem::truncate(FileHandle file, std::uint64_t length) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  if (handle->second.access == OpenAccess::kReadOnly) return EBADF;
  const std::string path = handle->second.path;
  const auto found = files_.find(path);
  if (found == files_.end()) return ENOENT;
  // Cuts the tail or, when the length is greater, extends the file with zero bytes.
  found->second.resize(static_cast<std::size_t>(length));
  calls_.push_back("truncate " + path + " " + std::to_string(length));
  return 0;
}

WriteResult MemoryFileSystem::writeAt(FileHandle file, std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return {0, EBADF};
  const std::string& path = handle->second.path;
  // Counted and logged before the checks below, so refused writes are included.
  ++writeCounts_[path];
  calls_.push_back("write " + path + " @" + std::to_string(offset));
  if (const int error = refusal(writeRefusals_, path)) return {0, error};
  if (handle->second.access == OpenAccess::kReadOnly) return {0, EBADF};

  std::size_t* pathBudget = nullptr;
  if (auto budget = pathBudgets_.find(path); budget != pathBudgets_.end()) {
    pathBudget = &budget->second;
  }
  // The smallest of request and budgets wins, and both budgets pay for what is written. For 100
  // bytes with 60 left for the path and 40 in total, 40 are written, leaving 20 and 0.
  std::size_t count = bytes.size();
  if (pathBudget) count = std::min(count, *pathBudget);
  if (totalBudget_) count = std::min(count, *totalBudget_);
  if (pathBudget) *pathBudget -= count;
  if (totalBudget_) *totalBudget_ -= count;
  // A spent budget shows as zero bytes without an error, and the file is not extended to the
  // offset.
  if (count == 0) return {0, 0};

  std::vector<std::uint8_t>& data = files_[path];
  const std::size_t end = static_cast<std::size_t>(offset) + count;
  // Writing 4 bytes at offset 10 of a 6-byte file makes it 14 long, with bytes 6 to 9 zero.
  if (data.size() < end) data.resize(end, 0);  // a gap reads as zero bytes
  std::copy_n(bytes.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(offset));
  return {count, 0};
}

int MemoryFileSystem::close(FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return EBADF;
  // Looked up before the erase, which destroys the path it needs.
  const int error = refusal(closeRefusals_, handle->second.path);
  calls_.push_back("close " + handle->second.path);
  handles_.erase(handle);  // released whether or not the close was refused
  return error;
}

// Replaces any earlier contents and creates the parents, bypassing refusals, budgets and the call
// log.
void MemoryFileSystem::addFile(const std::string& path, std::vector<std::uint8_t> contents) {
  const std::string parent = parentOf(path);
  if (!parent.empty()) addDirectory(parent);
  files_[path] = std::move(contents);
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  // Adds each ancestor first: "a/b/c" adds "a", then "a/b". Starting at 1 skips a leading slash.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    directories_.insert(path.substr(0, slash));
  }
  directories_.insert(path);
}

bool MemoryFileSystem::exists(const std::string& path) const { return files_.contains(path); }

// A missing file and an empty one both give an empty vector; exists() tells them apart.
std::vector<std::uint8_t> MemoryFileSystem::contents(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::vector<std::uint8_t>{} : found->second;
}

bool MemoryFileSystem::isOpen(const std::string& path) const {
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const auto& entry) { return entry.second.path == path; });
}

std::size_t MemoryFileSystem::openHandleCount() const { return handles_.size(); }

std::size_t MemoryFileSystem::writeCount(const std::string& path) const {
  const auto found = writeCounts_.find(path);
  return found == writeCounts_.end() ? 0 : found->second;
}

// Outlasts the close. Creation counts as read-write, while openForReading() leaves no trace here.
std::optional<OpenAccess> MemoryFileSystem::lastOpenAccess(const std::string& path) const {
  const auto found = lastAccess_.find(path);
  if (found == lastAccess_.end()) return std::nullopt;
  return found->second;
}

void MemoryFileSystem::refuseOpen(const std::string& path, OpenAccess access, int error) {
  openRefusals_[{path, access}] = error;
}

// Covers openForReading() through the read-only entry, but not createExclusive(), which has its
// own table.
void MemoryFileSystem::refuseAllOpens(const std::string& path, int error) {
  for (OpenAccess access : {OpenAccess::kReadWrite, OpenAccess::kWriteOnly, OpenAccess::kReadOnly}) {
    refuseOpen(path, access, error);
  }
}

void MemoryFileSystem::refuseCreate(const std::string& path, int error) {
  createRefusals_[path] = error;
}

void MemoryFileSystem::refuseWrite(const std::string& path, int error) {
  writeRefusals_[path] = error;
}

void MemoryFileSystem::refuseClose(const std::string& path, int error) {
  closeRefusals_[path] = error;
}

// Applies to testLock() as well as lock().
void MemoryFileSystem::refuseLock(const std::string& path, int error) {
  lockRefusals_[path] = error;
}

void MemoryFileSystem::refuseOpenDirectory(const std::string& directory, int error) {
  directoryOpenRefusals_[directory] = error;
}

void MemoryFileSystem::refuseSync(const std::string& path, int error, std::size_t granted) {
  syncRefusals_[path] = {error, granted};
}

// The budget is spent across successive writes, not renewed for each; setting it again replaces
// what is left.
void MemoryFileSystem::limitWrites(const std::string& path, std::size_t bytes) {
  pathBudgets_[path] = bytes;
}

void MemoryFileSystem::limitAllWrites(std::size_t bytes) { totalBudget_ = bytes; }

// Lifts the write budgets too, but leaves files, open handles, held locks and the call log as they
// are.
void MemoryFileSystem::clearRefusals() {
  openRefusals_.clear();
  createRefusals_.clear();
  writeRefusals_.clear();
  closeRefusals_.clear();
  lockRefusals_.clear();
  directoryOpenRefusals_.clear();
  syncRefusals_.clear();
  pathBudgets_.clear();
  totalBudget_.reset();
}

}  // namespace talvik
