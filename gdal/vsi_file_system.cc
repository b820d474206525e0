/*
 * Each VsiFileSystem call picks its route by the path: plain ones go straight to platform_,
 * virtual ones end in a file object wrapping a VSI*L handle. Writable files share one process-wide
 * table that maps a locked path to the object holding it, which is how one object's lock() shows
 * in another's testLock(). Both file classes track where their handle stands and seek only when a
 * request starts elsewhere, so sequential access needs no seeks. Failures travel as errno values
 * in the results.
 */
#include "gdal/vsi_file_system.h"

#include <cpl_vsi_virtual.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <map>
#include <utility>

namespace talvik {
namespace {

// The virtual paths held locked by a writer of this process.
class VirtualLocks {
 public:
  // False when another file holds the path.
  bool take(const std::string& path, const void* holder) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto [entry, taken] = held_.try_emplace(path, holder);
    // try_emplace leaves an existing entry alone, so a holder that takes its path again succeeds.
    // Nothing is counted: one release frees the path however often it was taken.
    return taken || entry->second == holder;
  }
  bool heldByAnother(const std::string& path, const void* asker) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto entry = held_.find(path);
    return entry != held_.end() && entry->second != asker;
  }
  void release(const std::string& path, const void* holder) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto entry = held_.find(path);
    // The holder is compared first, so a file that never got the lock cannot free another's.
    if (entry != held_.end() && entry->second == holder) held_.erase(entry);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, const void*> held_;
};

VirtualLocks& virtualLocks() {
  static VirtualLocks locks;
  return locks;
}

// The errno a failed VSI*L call left, or EIO where it left none.
int vsiError() { return errno != 0 ? errno : EIO; }

class VsiWritableFile final : public WritableFile {
 public:
  VsiWritableFile(VSILFILE* file, std::string path, bool writable)
      : file_(file), path_(std::move(path)), writable_(writable) {}
  // The result of this close is lost; a caller that needs to know whether it failed calls close()
  // itself first. A second close only returns EBADF.
  ~VsiWritableFile() override { close(); }
  VsiWritableFile(const VsiWritableFile&) = delete;
  VsiWritableFile& operator=(const VsiWritableFile&) = delete;

  int sync() override {
    if (file_ == nullptr) return EBADF;
    // Cleared first, here and before the other calls that end in vsiError(), so that an errno left
    // by earlier work is not reported as this call's failure.
    errno = 0;
    return VSIFFlushL(file_) == 0 ? 0 : vsiError();
  }

  int lock() override {
    if (file_ == nullptr || !writable_) return EBADF;
    if (!virtualLocks().take(path_, this)) return EWOULDBLOCK;
    locked_ = true;
    return 0;
  }

  // Unlike lock(), this also works on a read-only file, and a lock held by this same object does
  // not count.
  int testLock() override {
    if (file_ == nullptr) return EBADF;
    return virtualLocks().heldByAnother(path_, this) ? EWOULDBLOCK : 0;
  }

  int removeIfEmpty() override {
    if (file_ == nullptr) return EBADF;
    VSIStatBufL status{};
    if (VSIStatExL(path_.c_str(), &status, VSI_STAT_EXISTS_FLAG | VSI_STAT_SIZE_FLAG) != 0) {
      return ENOENT;
    }
    // The handle's position is checked besides the size, since bytes written through it may still
    // be buffered and not yet show in the size.
    if (status.st_size != 0 || position_ != 0) return ENOTEMPTY;
    errno = 0;
    return VSIUnlink(path_.c_str()) == 0 ? 0 : vsiError();
  }

  int truncate(std::uint64_t length) override {
    if (file_ == nullptr || !writable_) return EBADF;
    errno = 0;
    if (VSIFTruncateL(file_, length) != 0) return vsiError();
    // A handle left beyond the new end would make the next sequential write leave a gap. Cut to 40
    // bytes with the handle at 100, it moves to 40; at 30 it stays.
    if (position_ > length) {
      if (VSIFSeekL(file_, length, SEEK_SET) != 0) return vsiError();
      position_ = length;
    }
    return 0;
  }

  int close() override {
    if (file_ == nullptr) return EBADF;
    if (locked_) virtualLocks().release(path_, this);
    locked_ = false;
    errno = 0;
    // file_ becomes null before the outcome is known, so a handle whose close failed is never
    // closed twice.
    const int closed = VSIFCloseL(std::exchange(file_, nullptr));
    return closed == 0 ? 0 : vsiError();
  }

 protected:
  std::int64_t store(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    refusal_ = 0;
    if (file_ == nullptr || !writable_) return refuse(EBADF);
    errno = 0;
    if (offset != position_) {
      if (VSIFSeekL(file_, offset, SEEK_SET) != 0) return refuse(vsiError());
      position_ = offset;
    }
    // With an element size of 1 the result counts bytes: if 1000 of 4096 are taken, position_
    // advances by 1000 and 1000 is returned.
    const std::size_t written = VSIFWriteL(bytes.data(), 1, bytes.size(), file_);
    position_ += written;
    // Only a write that stored nothing and left an errno is a refusal; after a partial write the
    // caller gets the count, whatever errno says.
    if (written == 0 && !bytes.empty() && errno != 0) return refuse(errno);
    return static_cast<std::int64_t>(written);  // a short count: the medium is full
  }
  int lastRefusal() const override { return refusal_; }

 private:
  std::int64_t refuse(int error) {
    refusal_ = error;
    return -1;
  }

  VSILFILE* file_;  // nullptr once closed
  std::string path_;
  bool writable_;
  bool locked_ = false;
  std::uint64_t position_ = 0;  // where the handle stands
  int refusal_ = 0;             // of the last store
};

// A virtual file system keeps no directory apart from its files.
class VsiDirectory final : public SyncableDirectory {
 public:
  int sync() override { return 0; }
};

// "r+b" neither creates a missing file nor empties an existing one.
const char* vsiMode(OpenAccess access) {
  return access == OpenAccess::kReadOnly ? "rb" : "r+b";
}

}  // namespace

bool isVirtualPath(const std::string& path) {
  // GDAL returns its default handler for a path no registered prefix claims, and the empty path
  // yields that same one, so a differing pointer means a virtual file system.
  return VSIFileManager::GetHandler(path.c_str()) != VSIFileManager::GetHandler("");
}

VsiReadableFile::VsiReadableFile(VSILFILE* file, std::uint64_t size)
    : file_(file), size_(size), positional_(reinterpret_cast<VSIVirtualHandle*>(file)->HasPRead()) {}

VsiReadableFile::~VsiReadableFile() { VSIFCloseL(file_); }

ReadResult VsiReadableFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= size_ || into.empty()) return {};
  // Clamped to the length known at opening, so reaching the end is no error: with size 1000,
  // offset 900 and a 200-byte buffer, 100 bytes are wanted. The check above keeps the unsigned
  // subtraction from wrapping.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
  if (positional_) {
    const std::size_t read =
        reinterpret_cast<VSIVirtualHandle*>(file_)->PRead(into.data(), wanted, offset);
    return {read, read == wanted ? 0 : EIO};
  }
  // This branch moves the one shared handle, so concurrent calls would disturb each other; hence
  // readsConcurrently() is false here.
  if (offset != position_) {
    if (VSIFSeekL(file_, offset, SEEK_SET) != 0) return {0, EIO};
    position_ = offset;
  }
  const std::size_t read = VSIFReadL(into.data(), 1, wanted, file_);
  position_ += read;
  return {read, read == wanted ? 0 : EIO};
}

// The handle is consumed either way: closed on failure, owned by the result on success. The rewind
// matters because VsiReadableFile assumes it starts at 0.
OpenedReadable adoptVsiFile(VSILFILE* file) {
  if (VSIFSeekL(file, 0, SEEK_END) != 0) {
    VSIFCloseL(file);
    return {nullptr, EIO};
  }
  const std::uint64_t size = VSIFTellL(file);
  if (VSIFSeekL(file, 0, SEEK_SET) != 0) {
    VSIFCloseL(file);
    return {nullptr, EIO};
  }
  return {std::make_unique<VsiReadableFile>(file, size), 0};
}

int refusalOfVsiKind(const std::string& path) {
  VSIStatBufL status{};
  if (VSIStatExL(path.c_str(), &status, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) != 0) {
    return ENOENT;
  }
  const auto type = status.st_mode & S_IFMT;
  if (type == 0 || type == S_IFREG) return 0;
  return type == S_IFDIR ? EISDIR : ENXIO;
}

OpenedWritable VsiFileSystem::open(const std::string& path, OpenAccess access) {
  if (!isVirtualPath(path)) return platform_.open(path, access);
  if (const int refusal = refusalOfVsiKind(path); refusal != 0) return {nullptr, refusal};
  errno = 0;
  VSILFILE* file = VSIFOpenExL(path.c_str(), vsiMode(access), FALSE);
  if (file == nullptr) return {nullptr, vsiError()};
  return {std::make_unique<VsiWritableFile>(file, path, access != OpenAccess::kReadOnly), 0};
}

OpenedWritable VsiFileSystem::createExclusive(const std::string& path) {
  if (!isVirtualPath(path)) return platform_.createExclusive(path);
  VSIStatBufL status{};
  // Must precede the open, since "w+b" would empty a file that already exists.
  if (VSIStatExL(path.c_str(), &status, VSI_STAT_EXISTS_FLAG) == 0) return {nullptr, EEXIST};
  errno = 0;
  VSILFILE* file = VSIFOpenExL(path.c_str(), "w+b", FALSE);
  if (file == nullptr) return {nullptr, vsiError()};
  return {std::make_unique<VsiWritableFile>(file, path, true), 0};
}

OpenedDirectory VsiFileSystem::openDirectoryOf(const std::string& path) {
  if (!isVirtualPath(path)) return platform_.openDirectoryOf(path);
  return {std::make_unique<VsiDirectory>(), 0};
}

OpenedReadable VsiFileSystem::openForReading(const std::string& path) {
  if (!isVirtualPath(path)) return platform_.openForReading(path);
  if (const int refusal = refusalOfVsiKind(path); refusal != 0) return {nullptr, refusal};
  errno = 0;
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) return {nullptr, vsiError()};
  return adoptVsiFile(file);
}

}  // namespace talvik
