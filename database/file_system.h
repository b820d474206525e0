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
// and create() means only that the file itself is missing from a directory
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

  // Creates an empty file with ordinary attributes and closes it again.
  // A file that appeared meanwhile is left as it is (never shortened).
  // Returns 0 or the errno of the refusal.
  virtual int create(const std::string& path) = 0;

  // One positioned write of `bytes` at byte `offset` from the start of the
  // file; writing at or past the end extends the file.
  virtual WriteResult writeAt(FileHandle file, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) = 0;

  // Closes the file. Returns 0 or the errno of the refusal; the handle is
  // released either way.
  virtual int close(FileHandle file) = 0;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_FILE_SYSTEM_H_
