// The writer's file layer over GDAL's virtual file layer (VSI*L), so that the
// driver writes a data base wherever GDAL writes files (plain paths,
// /vsimem/ in the tests). A file that VSI keeps on the platform's file
// system gets the platform's services too: the exclusive lock
// (open-file-description lock, F_OFD_SETLK, as talvik takes it) and
// synchronisation to the medium (fdatasync; fsync of the directory). Virtual
// files have neither, and succeed.
#ifndef TALVIK_GDAL_VSI_FILE_SYSTEM_H_
#define TALVIK_GDAL_VSI_FILE_SYSTEM_H_

#include <cpl_vsi.h>

#include <map>
#include <string>

#include "database/file_system.h"

namespace talvik {

class VsiFileSystem final : public FileSystem {
 public:
  VsiFileSystem() = default;
  ~VsiFileSystem() override;  // closes what is still open
  VsiFileSystem(const VsiFileSystem&) = delete;
  VsiFileSystem& operator=(const VsiFileSystem&) = delete;

  OpenResult open(const std::string& path, OpenAccess access) override;
  OpenResult createExclusive(const std::string& path) override;
  int lock(FileHandle file) override;
  int testLock(FileHandle file) override;
  WriteResult writeAt(FileHandle file, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override;
  int sync(FileHandle file) override;
  int syncDirectory(const std::string& path) override;
  int removeIfEmpty(FileHandle file, const std::string& path) override;
  int close(FileHandle file) override;

 private:
  struct Open {
    VSILFILE* file = nullptr;
    std::string path;
  };
  Open* find(FileHandle file);
  FileHandle add(VSILFILE* file, const std::string& path);

  std::map<FileHandle, Open> open_;
  FileHandle next_ = 1;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_VSI_FILE_SYSTEM_H_
