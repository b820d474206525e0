/*
 * Registers two handlers with GDAL and turns the file calls that reach them into steps of the
 * PowerCutFileSystem held by a single PowerCutVsi. An open under the public prefix is passed on to
 * the plugin handler, whose callbacks work on a Handle; stat and unlink go straight to the same
 * functions the plugin uses. A callback that changes something first settles calls that are
 * invalid or have nothing to do, then asks refused(), then records one step. That order keeps
 * struck() from reporting a kill for a call that would have changed nothing.
 */
#include "tests/support/power_cut_vsi.h"

#include <cpl_vsi.h>
#include <cpl_vsi_virtual.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "gdal/segdb_gdal_api.h"

namespace talvik::test_support {
namespace {

constexpr const char* kPrefix = "/vsipowercut/";
// Where the files' handles come from: GDAL's plugin handler over the
// callbacks below (its removal does not reach the callback, so the handler
// under kPrefix removes files itself and passes the rest on).
constexpr const char* kHandles = "/vsipowercut_handles/";

using Step = PowerCutFileSystem::Step;
using StepKind = PowerCutFileSystem::StepKind;

// One open of a file.
struct Handle {
  // The file is kept by name, not by pointer, so each operation finds it as it stands; a write or
  // cut after its removal finds nothing and gets EBADF.
  std::string name;
  bool writable = false;
  vsi_l_offset position = 0;
  // Set by a read that came up short and cleared by a seek; standing exactly at the end does not
  // set it.
  bool atEnd = false;
};

// Both prefixes lead to the same name, so a file opened through the plugin is the one that stat
// and unlink see. The closing slash of kPrefix keeps it from matching a kHandles path.
std::string nameOf(const char* path) {
  for (const char* prefix : {kPrefix, kHandles}) {
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(path, prefix, length) == 0) return std::string(path + length);
  }
  return path;
}

// The pointer goes into the live map: it is good until the file is removed or the medium reset, so
// look it up again after such a change.
const PowerCutFileSystem::Bytes* bytesOf(const std::string& name) {
  const auto& files = PowerCutVsi::instance().files().files();
  const auto found = files.find(name);
  return found == files.end() ? nullptr : &found->second;
}

// A change that the kill refuses, with errno set for the caller.
bool refused() {
  if (PowerCutVsi::instance().mayChange()) return false;
  errno = EIO;
  return true;
}

int statFile(void*, const char* path, VSIStatBufL* status, int) {
  std::memset(status, 0, sizeof *status);
  const std::string name = nameOf(path);
  // The prefix itself is the one directory known here; other names are files or ENOENT.
  if (name.empty() || name == "/") {
    status->st_mode = S_IFDIR | 0755;
    return 0;
  }
  const PowerCutFileSystem::Bytes* bytes = bytesOf(name);
  if (bytes == nullptr) {
    errno = ENOENT;
    return -1;
  }
  status->st_mode = S_IFREG | 0644;
  status->st_size = static_cast<off_t>(bytes->size());
  return 0;
}

int unlinkFile(void*, const char* path) {
  const std::string name = nameOf(path);
  if (bytesOf(name) == nullptr) {
    errno = ENOENT;
    return -1;
  }
  if (refused()) return -1;
  PowerCutVsi::instance().files().record({StepKind::kRemove, name, 0, {}});
  return 0;
}

void* openFile(void*, const char* path, const char* access) {
  const std::string name = nameOf(path);
  const std::string mode = access;
  const bool creates = mode.find('w') != std::string::npos;
  const bool appends = mode.find('a') != std::string::npos;
  PowerCutFileSystem& files = PowerCutVsi::instance().files();
  const PowerCutFileSystem::Bytes* bytes = bytesOf(name);
  // Creating a file and emptying an existing one with 'w' are changes, so a kill refuses them.
  // Opening an existing file with "r+" records nothing and still succeeds after a kill; its later
  // writes are what get refused.
  if (creates || (appends && bytes == nullptr)) {
    if (refused()) return nullptr;
    if (bytes == nullptr) {
      files.record({StepKind::kCreate, name, 0, {}});
    } else if (creates) {
      files.record({StepKind::kTruncate, name, 0, {}});
    }
  } else if (bytes == nullptr) {
    errno = ENOENT;
    return nullptr;
  }
  auto* handle = new Handle{name, creates || appends || mode.find('+') != std::string::npos};
  // Looked up again because bytes is still null when the file was created just above.
  if (appends) handle->position = bytesOf(name)->size();
  return handle;
}

vsi_l_offset tellFile(void* file) { return static_cast<Handle*>(file)->position; }

// A position beyond the end is accepted; a later write there fills the gap with zeros.
int seekFile(void* file, vsi_l_offset offset, int whence) {
  auto* handle = static_cast<Handle*>(file);
  const PowerCutFileSystem::Bytes* bytes = bytesOf(handle->name);
  const vsi_l_offset size = bytes == nullptr ? 0 : bytes->size();
  switch (whence) {
    case SEEK_SET:
      handle->position = offset;
      break;
    case SEEK_CUR:
      handle->position += offset;
      break;
    case SEEK_END:
      handle->position = size + offset;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  handle->atEnd = false;
  return 0;
}

std::size_t readFile(void* file, void* into, std::size_t size, std::size_t count) {
  auto* handle = static_cast<Handle*>(file);
  const PowerCutFileSystem::Bytes* bytes = bytesOf(handle->name);
  if (bytes == nullptr || size == 0) return 0;
  const std::uint64_t have =
      handle->position >= bytes->size() ? 0 : bytes->size() - handle->position;
  // Whole items only, as fread counts them: with 10 bytes, position 4 and two items of 4 asked
  // for, 6 bytes remain, so one item is copied, the position becomes 8 and atEnd is set.
  const std::uint64_t items = std::min<std::uint64_t>(count, have / size);
  std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(handle->position), items * size,
              static_cast<std::uint8_t*>(into));
  handle->position += items * size;
  if (items < count) handle->atEnd = true;
  return static_cast<std::size_t>(items);
}

int endOfFile(void* file) { return static_cast<Handle*>(file)->atEnd ? 1 : 0; }

std::size_t writeFile(void* file, const void* from, std::size_t size, std::size_t count) {
  auto* handle = static_cast<Handle*>(file);
  if (!handle->writable || bytesOf(handle->name) == nullptr) {
    errno = EBADF;
    return 0;
  }
  if (size == 0 || count == 0) return 0;
  if (refused()) return 0;
  const auto* begin = static_cast<const std::uint8_t*>(from);
  // All items of one call form a single step, so a kill lets the whole write through or none of
  // it. The bytes are copied, as the caller's buffer may be reused, and stay droppable by a power
  // cut until flushFile() records a synchronisation.
  PowerCutVsi::instance().files().record(
      {StepKind::kWrite, handle->name, handle->position,
       PowerCutFileSystem::Bytes(begin, begin + size * count)});
  handle->position += size * count;
  return count;
}

int flushFile(void* file) {
  auto* handle = static_cast<Handle*>(file);
  // Nothing to make durable on a read-only handle, so no step is used up. On a writable one each
  // flush counts as a step, even with nothing new written.
  if (!handle->writable) return 0;
  if (refused()) return -1;
  PowerCutVsi::instance().files().record({StepKind::kSync, handle->name, 0, {}});
  return 0;
}

int truncateFile(void* file, vsi_l_offset length) {
  auto* handle = static_cast<Handle*>(file);
  if (!handle->writable || bytesOf(handle->name) == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (refused()) return -1;
  PowerCutVsi::instance().files().record({StepKind::kTruncate, handle->name, length, {}});
  return 0;
}

int closeFile(void* file) {
  // Frees the Handle made by openFile(). Closing records no synchronisation, so unflushed writes
  // can still be lost in a cut.
  delete static_cast<Handle*>(file);
  return 0;
}

// The handler of kPrefix: names as they are, removals here, handles from
// the plugin (whatever type GDAL's version gives them).
class Files final : public VSIFilesystemHandler {
 public:
  using OpenResult = decltype(std::declval<VSIFilesystemHandler&>().Open(
      nullptr, nullptr, false, nullptr));
  OpenResult Open(const char* path, const char* access, bool setError,
                  CSLConstList options) override {
    // The name is moved under the other prefix so that GDAL picks the plugin, which builds the
    // handle around openFile().
    const std::string handle = kHandles + nameOf(path);
    return VSIFileManager::GetHandler(kHandles)->Open(handle.c_str(), access, setError, options);
  }
  int Stat(const char* path, VSIStatBufL* status, int flags) override {
    return statFile(nullptr, path, status, flags);
  }
  int Unlink(const char* path) override { return unlinkFile(nullptr, path); }
};

}  // namespace

PowerCutVsi::PowerCutVsi() : files_(std::make_unique<PowerCutFileSystem>()) {}

PowerCutVsi& PowerCutVsi::instance() {
  // Built once and never deleted, so the callbacks can reach it for as long as GDAL may call them.
  // They call instance() themselves, so no file under the prefixes may be touched inside this
  // initialiser.
  static PowerCutVsi* vsi = [] {
    auto* made = new PowerCutVsi();
    VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
    callbacks->stat = statFile;
    callbacks->unlink = unlinkFile;
    callbacks->open = openFile;
    callbacks->tell = tellFile;
    callbacks->seek = seekFile;
    callbacks->read = readFile;
    callbacks->eof = endOfFile;
    callbacks->write = writeFile;
    callbacks->flush = flushFile;
    callbacks->truncate = truncateFile;
    callbacks->close = closeFile;
    VSIInstallPluginHandler(kHandles, callbacks);
#if SEGDB_GDAL_3_13
    VSIFileManager::InstallHandler(kPrefix, std::make_shared<Files>());
#else
    VSIFileManager::InstallHandler(kPrefix, new Files());
#endif
    // The structure is needed just for the installation above; the functions it named remain in
    // use.
    VSIFreeFilesystemPluginCallbacksStruct(callbacks);
    return made;
  }();
  return *vsi;
}

std::string PowerCutVsi::path(const std::string& name) { return kPrefix + name; }

void PowerCutVsi::reset(const PowerCutFileSystem::Files& files) {
  // The old file system is destroyed here, so references from an earlier files() call end, and the
  // argument must not be the old medium's own map. The result of afterCut() is a separate map and
  // fits.
  files_ = std::make_unique<PowerCutFileSystem>();
  for (const auto& [name, bytes] : files) files_->addFile(name, bytes);
  // The budget is an absolute step count of the old log and would mean nothing against the new,
  // empty one.
  budget_.reset();
  struck_ = false;
}

bool PowerCutVsi::mayChange() {
  // Asking uses nothing up; the step recorded afterwards does. killAfter(2) with 5 steps logged
  // sets the budget to 7: changes pass at 5 and 6 and are refused at 7. struck_ then stays set
  // through revive(), until reset().
  if (!budget_ || files_->steps().size() < *budget_) return true;
  struck_ = true;
  return false;
}

}  // namespace talvik::test_support
