#include "gdal/vsi_file_system.h"

#include <cpl_conv.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace talvik {
namespace {

// The platform's descriptor of a file VSI keeps as a plain file; -1 for a
// virtual one.
int nativeDescriptor(VSILFILE* file) {
  void* native = VSIFGetNativeFileDescriptorL(file);
  if (native == nullptr) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(native));
}

bool isVirtual(const std::string& path) { return path.rfind("/vsi", 0) == 0; }

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// The errno of a refused VSI call, where the platform left one.
int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

VsiFileSystem::~VsiFileSystem() {
  for (auto& [handle, entry] : open_) VSIFCloseL(entry.file);
}

VsiFileSystem::Open* VsiFileSystem::find(FileHandle file) {
  const auto found = open_.find(file);
  return found == open_.end() ? nullptr : &found->second;
}

FileHandle VsiFileSystem::add(VSILFILE* file, const std::string& path) {
  const FileHandle handle = next_++;
  open_[handle] = {file, path};
  return handle;
}

OpenResult VsiFileSystem::open(const std::string& path, OpenAccess access) {
  VSIStatBufL stat{};
  if (VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) != 0) {
    return {kNoFile, ENOENT};
  }
  if (VSI_ISDIR(stat.st_mode)) return {kNoFile, EISDIR};
  errno = 0;
  VSILFILE* file = VSIFOpenL(path.c_str(), access == OpenAccess::kReadOnly ? "rb" : "r+b");
  if (file == nullptr) return {kNoFile, errnoOr(EACCES)};
  return {add(file, path), 0};
}

OpenResult VsiFileSystem::createExclusive(const std::string& path) {
  VSIStatBufL stat{};
  if (VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG) == 0) return {kNoFile, EEXIST};
  const std::string directory = CPLGetPath(path.c_str());
  if (!directory.empty() && VSIStatExL(directory.c_str(), &stat, VSI_STAT_EXISTS_FLAG) != 0 &&
      !isVirtual(path)) {
    return {kNoFile, ENOTDIR};
  }
  errno = 0;
  VSILFILE* file = VSIFOpenL(path.c_str(), "w+b");
  if (file == nullptr) return {kNoFile, errnoOr(EACCES)};
  return {add(file, path), 0};
}

int VsiFileSystem::lock(FileHandle file) {
  Open* entry = find(file);
  if (entry == nullptr) return EBADF;
  const int descriptor = nativeDescriptor(entry->file);
  if (descriptor < 0) return 0;
  struct flock lock = wholeFile(F_WRLCK);
  return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

int VsiFileSystem::testLock(FileHandle file) {
  Open* entry = find(file);
  if (entry == nullptr) return EBADF;
  const int descriptor = nativeDescriptor(entry->file);
  if (descriptor < 0) return 0;
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(descriptor, F_OFD_GETLK, &lock) != 0) return errno;
  return lock.l_type == F_UNLCK ? 0 : EWOULDBLOCK;
}

WriteResult VsiFileSystem::writeAt(FileHandle file, std::uint64_t offset,
                                   std::span<const std::uint8_t> bytes) {
  Open* entry = find(file);
  if (entry == nullptr) return {0, EBADF};
  errno = 0;
  if (VSIFSeekL(entry->file, offset, SEEK_SET) != 0) return {0, errnoOr(EINVAL)};
  const std::size_t written = VSIFWriteL(bytes.data(), 1, bytes.size(), entry->file);
  if (written == 0 && !bytes.empty() && errno != 0) return {0, errno};
  return {written, 0};
}

int VsiFileSystem::sync(FileHandle file) {
  Open* entry = find(file);
  if (entry == nullptr) return EBADF;
  errno = 0;
  if (VSIFFlushL(entry->file) != 0) return errnoOr(EIO);
  const int descriptor = nativeDescriptor(entry->file);
  if (descriptor >= 0 && ::fdatasync(descriptor) != 0) return errno;
  return 0;
}

int VsiFileSystem::syncDirectory(const std::string& path) {
  if (isVirtual(path)) return 0;
  std::string directory = CPLGetPath(path.c_str());
  if (directory.empty()) directory = ".";
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int result = ::fsync(descriptor);
  const int error = result == 0 || errno == EINVAL ? 0 : errno;
  ::close(descriptor);
  return error;
}

int VsiFileSystem::removeIfEmpty(FileHandle file, const std::string& path) {
  Open* entry = find(file);
  if (entry == nullptr) return EBADF;
  VSIStatBufL stat{};
  if (VSIStatL(path.c_str(), &stat) != 0) return ESTALE;
  if (stat.st_size != 0) return ENOTEMPTY;
  return VSIUnlink(path.c_str()) == 0 ? 0 : errnoOr(EIO);
}

int VsiFileSystem::close(FileHandle file) {
  Open* entry = find(file);
  if (entry == nullptr) return EBADF;
  const int result = VSIFCloseL(entry->file);
  open_.erase(file);
  return result == 0 ? 0 : EIO;
}

}  // namespace talvik
