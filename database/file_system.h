// The file layer: the few file services the program needs, behind an
// interface so that the core can be tested in memory and refusals can be
// injected (tests run as root, where permissions refuse nothing).
//
// Every refusal is reported as the platform's error number (an errno value);
// turning it into a failure number is the job of the errno table
// (file_errors.h), which knows which operation was refused.
//
// A missing file and a missing directory must be told apart (the existence
// test reports 53 for the one and 76 for the other), so ENOENT from open()
// and createExclusive() means only that the file itself is missing from a directory
// that exists. When a directory of the path is missing, the layer reports
// ENOTDIR instead (the POSIX layer looks at the parent directory when the
// platform says ENOENT).
#ifndef TALVIK_DATABASE_FILE_SYSTEM_H_
#define TALVIK_DATABASE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace talvik {

enum class OpenAccess { kReadWrite, kWriteOnly, kReadOnly };

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

struct OpenResult {
  FileHandle handle = kNoFile;  // valid when error == 0
  int error = 0;                // errno of the refusal, 0 on success
};

struct WriteResult {
  std::size_t written = 0;  // bytes stored; may be fewer than asked
  int error = 0;            // errno when the write was refused outright
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file with the given access. Never creates the file and
  // never shortens it. ENOENT when the file does not exist.
  virtual OpenResult open(const std::string& path, OpenAccess access) = 0;

  // Creates a new empty file with ordinary attributes and opens it for
  // reading and writing. Never follows a link and never takes an existing
  // name: EEXIST when the name is taken already, by a file or by a link
  // (dangling or not).
  virtual OpenResult createExclusive(const std::string& path) = 0;

  // Takes an exclusive advisory lock on the whole file, without waiting:
  // EWOULDBLOCK (EAGAIN) when another open of the file holds a lock, or when
  // the file was removed from its directory meanwhile. The lock is released
  // when the file is closed. Only data base writers lock; nobody waits.
  // REQUIRES: the file is open for writing.
  virtual int lock(FileHandle file) = 0;

  // Tells whether another open of the file holds a lock, without taking one:
  // 0 when none does, EWOULDBLOCK (EAGAIN) when one does, or the errno of a
  // refused test.
  virtual int testLock(FileHandle file) = 0;

  // One positioned write of `bytes` at byte `offset` from the start of the
  // file; writing at or past the end extends the file.
  virtual WriteResult writeAt(FileHandle file, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) = 0;

  // Waits until every byte written to the file is on the medium, with what
  // is needed to read it back (its length). Returns 0 or the errno of the
  // refusal (EIO, ENOSPC, EDQUOT, ...).
  virtual int sync(FileHandle file) = 0;

  // Makes the names in the directory holding `path` durable on the medium,
  // so that a file created there is found after a power cut. Returns 0 or
  // the errno of the refusal; 0 where the file system keeps its directories
  // durable by itself and refuses to be asked.
  virtual int syncDirectory(const std::string& path) = 0;

  // Removes `path` when it still names the file open as `file` and that file
  // is empty; otherwise leaves everything as it is. Returns 0 when the file
  // was removed, or the errno of the refusal (ENOTEMPTY when the file is not
  // empty, ESTALE when the path names another file).
  virtual int removeIfEmpty(FileHandle file, const std::string& path) = 0;

  // Closes the file. Returns 0 or the errno of the refusal; the handle is
  // released either way.
  virtual int close(FileHandle file) = 0;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_SYSTEM_H_
