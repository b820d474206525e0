// Files as the reader sees them, the readable side of the file layer
// (file_system.h): opened for reading only, read by positioned block reads.
// Behind an interface so that the reader runs over the platform's files, over
// memory in tests, and over a GIS library's own virtual files.
//
// Refusals are the platform's error numbers (errno values); the reader turns
// them into a ReadStatus that names the file.
#ifndef TALVIK_DATABASE_READABLE_FILE_H_
#define TALVIK_DATABASE_READABLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace talvik {

struct ReadResult {
  std::size_t read = 0;  // bytes placed into the buffer; fewer only at the end of the file
  int error = 0;         // errno when the read was refused
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;

  // The file's length in bytes when it was opened.
  virtual std::uint64_t size() const = 0;

  // Reads up to into.size() bytes starting at byte `offset`. Short only where
  // the file ends; a read at or past the end gives 0 bytes.
  virtual ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;

  // Whether several threads may call readAt at once (into buffers of their
  // own). False unless a file says otherwise.
  virtual bool readsConcurrently() const { return false; }
};

struct OpenedReadable {
  std::unique_ptr<ReadableFile> file;  // set when error == 0
  int error = 0;                       // errno of the refusal
};

class ReadableFiles {
 public:
  virtual ~ReadableFiles() = default;

  // Opens an existing regular file for reading only. Never creates, locks,
  // waits for or changes anything. ENOENT when the file does not exist.
  virtual OpenedReadable openForReading(const std::string& path) = 0;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_READABLE_FILE_H_
