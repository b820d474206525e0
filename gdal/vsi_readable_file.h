// Files for the reader through GDAL's virtual file layer (VSI*L), so that a
// data base is read wherever GDAL reads files: plain paths, /vsimem/,
// /vsizip/, /vsicurl/ and the rest.
#ifndef TALVIK_GDAL_VSI_READABLE_FILE_H_
#define TALVIK_GDAL_VSI_READABLE_FILE_H_

#include <cpl_vsi.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/readable_file.h"

namespace talvik {

// One file opened read-only through VSI*L; closes it when it goes.
class VsiReadableFile final : public ReadableFile {
 public:
  // Takes over `file`; `size` is its length in bytes.
  // REQUIRES: file != nullptr.
  VsiReadableFile(VSILFILE* file, std::uint64_t size);
  ~VsiReadableFile() override;
  VsiReadableFile(const VsiReadableFile&) = delete;
  VsiReadableFile& operator=(const VsiReadableFile&) = delete;

  std::uint64_t size() const override { return size_; }
  // A read that ends before the length the file had when it was opened
  // (the file shrank, or the virtual file system failed) is EIO.
  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  VSILFILE* file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;  // where the handle stands
};

// Takes over a handle GDAL has already opened (the index file an open
// request comes with) and learns its length. Gives EIO when the length
// cannot be learnt.
// REQUIRES: file != nullptr.
OpenedFile adoptVsiFile(VSILFILE* file);

class VsiReadableFiles final : public ReadableFiles {
 public:
  // ENOENT for a missing file, EISDIR for a directory, the platform's errno
  // (or EIO) for any other refusal.
  OpenedFile openForReading(const std::string& path) override;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_VSI_READABLE_FILE_H_
