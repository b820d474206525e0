/*
 * Serves positioned reads from GDAL handles whose length is measured once, at opening.
 * VsiReadableFiles::openForReading turns away missing paths and directories, then hands the opened
 * handle to adoptVsiFile. That seeks to the end and back, so each handle starts at byte 0, where
 * position_ begins.
 */
#include "gdal/vsi_readable_file.h"

#include <algorithm>
#include <cerrno>

namespace talvik {

VsiReadableFile::VsiReadableFile(VSILFILE* file, std::uint64_t size) : file_(file), size_(size) {}

VsiReadableFile::~VsiReadableFile() { VSIFCloseL(file_); }

ReadResult VsiReadableFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= size_ || into.empty()) return {};
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
  // Reads that follow on from each other skip the seek, so position_ must move with every read.
  if (offset != position_) {
    if (VSIFSeekL(file_, offset, SEEK_SET) != 0) return {0, EIO};
    position_ = offset;
  }
  const std::size_t read = VSIFReadL(into.data(), 1, wanted, file_);
  position_ += read;
  return {read, read == wanted ? 0 : EIO};
}

OpenedFile adoptVsiFile(VSILFILE* file) {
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

OpenedFile VsiReadableFiles::openForReading(const std::string& path) {
  VSIStatBufL stat{};
  if (VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) != 0) {
    return {nullptr, ENOENT};
  }
  if (VSI_ISDIR(stat.st_mode)) return {nullptr, EISDIR};
  // Cleared first, so a number left by an earlier call is not reported as this refusal.
  errno = 0;
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) return {nullptr, errno != 0 ? errno : EIO};
  return adoptVsiFile(file);
}

}  // namespace talvik
