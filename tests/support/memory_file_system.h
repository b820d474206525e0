// An in-memory file system for tests of every layer: files are byte vectors
// addressed by their exact path string, directories are a set of paths, and
// any operation on any path can be made to fail with a chosen errno.
//
// Directories: the current directory ("" or ".") and the root ("/") always
// exist; addFile() adds the directories of its path; addDirectory() adds one
// explicitly. A file whose parent directory is missing is refused with
// ENOTDIR by open() and create(), as the file layer's contract asks
// (file_system.h). A path that names a directory is refused with EISDIR.
//
// Files opened read-only refuse writes with EBADF, as the platform does.
// Locks belong to an open file, as open-file-description locks do: a second
// open of the same path, in the same test, is another run. To play another
// run holding a data base, open the file and lock it (holdLock keeps such an
// open inside the double). openForReading gives the bytes the file holds at
// the open; the files it gives are not counted among the open ones.
//
// Every call that orders or changes something is recorded in calls(), one
// line each: "create P", "lock P", "write P @OFFSET", "sync P",
// "syncdir D" (D is "." for the current directory), "remove P",
// "truncate P LENGTH", "close P".
#ifndef TALVIK_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define TALVIK_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/files/file_system.h"

namespace talvik {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() = default;
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // --- FileSystem ---
  OpenedWritable open(const std::string& path, OpenAccess access) override;
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override;
  OpenedReadable openForReading(const std::string& path) override;

  // --- Setting up ---
  // Adds (or replaces) a file with the given contents, and its directories.
  void addFile(const std::string& path, std::vector<std::uint8_t> contents = {});
  // Adds a directory and the directories above it ("a/b" adds "a" and "a/b").
  void addDirectory(const std::string& path);
  // Plays another run holding the file: opens it for reading and writing
  // and locks it, for as long as the double lives. Returns the errno of a
  // refused open or lock (and keeps nothing open then), 0 when it holds.
  int holdLock(const std::string& path);

  // --- Inspecting ---
  bool exists(const std::string& path) const;
  // The file's bytes; an empty vector when the file does not exist.
  std::vector<std::uint8_t> contents(const std::string& path) const;
  // True while at least one writable-side file of the path is open.
  bool isOpen(const std::string& path) const;
  // Number of writable-side files open on all paths.
  std::size_t openHandleCount() const;
  // Number of directories opened by openDirectoryOf and not yet let go.
  std::size_t openDirectoryCount() const { return openDirectories_; }
  // Number of writeAt calls made on files of this path (refused ones too).
  std::size_t writeCount(const std::string& path) const;
  // The access of the most recent successful open of the path, if any.
  std::optional<OpenAccess> lastOpenAccess(const std::string& path) const;
  // The recorded calls, oldest first (see above).
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  // --- Injecting refusals (each stays in force until clearRefusals) ---
  void refuseOpen(const std::string& path, OpenAccess access, int error);
  // Refuses the open with every access.
  void refuseAllOpens(const std::string& path, int error);
  void refuseCreate(const std::string& path, int error);
  void refuseWrite(const std::string& path, int error);
  void refuseClose(const std::string& path, int error);
  // Refuses lock() and testLock() on files of the path.
  void refuseLock(const std::string& path, int error);
  // Refuses openDirectoryOf() of a directory ("." for the current one).
  void refuseOpenDirectory(const std::string& directory, int error);
  // Refuses sync() of a file, or of a directory ("." for the current one),
  // once `granted` synchronisations of it have succeeded.
  void refuseSync(const std::string& path, int error, std::size_t granted = 0);
  // From now on writes on this path store at most `bytes` bytes in total;
  // a write that meets the limit stores the part that fits (possibly none)
  // and reports that count with no error: a short write.
  void limitWrites(const std::string& path, std::size_t bytes);
  // The same for all paths together, like a medium that fills up.
  void limitAllWrites(std::size_t bytes);
  void clearRefusals();

 private:
  class File;
  class Directory;
  using FileHandle = int;
  struct Handle {
    std::string path;
    OpenAccess access;
    bool locked = false;
  };
  bool parentExists(const std::string& path) const;
  bool lockedByAnother(FileHandle file, const std::string& path) const;
  OpenedWritable addHandle(const std::string& path, OpenAccess access);

  // The operations of the files it gives, by handle.
  int lock(FileHandle file);
  int testLock(FileHandle file);
  WriteResult writeAt(FileHandle file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  int sync(FileHandle file);
  int syncDirectory(const std::string& directory);
  int removeIfEmpty(FileHandle file);
  int truncate(FileHandle file, std::uint64_t length);
  int close(FileHandle file);

  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::set<std::string> directories_;
  std::map<FileHandle, Handle> handles_;
  FileHandle nextHandle_ = 3;
  std::map<std::string, std::size_t> writeCounts_;
  std::map<std::string, OpenAccess> lastAccess_;

  std::map<std::pair<std::string, OpenAccess>, int> openRefusals_;
  std::map<std::string, int> createRefusals_;
  std::map<std::string, int> writeRefusals_;
  std::map<std::string, int> closeRefusals_;
  std::map<std::string, int> lockRefusals_;
  std::map<std::string, int> directoryOpenRefusals_;
  std::size_t openDirectories_ = 0;
  std::vector<std::unique_ptr<WritableFile>> heldByOthers_;
  struct SyncRefusal {
    int error = 0;
    std::size_t granted = 0;  // synchronisations still to succeed first
  };
  int syncRefusal(const std::string& path);
  std::map<std::string, SyncRefusal> syncRefusals_;
  std::vector<std::string> calls_;
  std::map<std::string, std::size_t> pathBudgets_;
  std::optional<std::size_t> totalBudget_;
};

}  // namespace talvik

#endif  // TALVIK_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
