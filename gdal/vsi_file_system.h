// The file layer through GDAL's virtual file layer (VSI*L), so that a data
// base is read and written wherever GDAL has files: plain paths, /vsimem/,
// /vsizip/, /vsicurl/ and the rest.
//
// A plain path of the platform's file system (one that no virtual file
// system of GDAL claims, isVirtualPath) is handed to the POSIX layer
// (posix_file_system.h) on both sides: the same open rules, the same
// exclusive F_OFD_SETLK lock that talvik takes (so that talvik and the
// driver exclude each other), exclusive creation without following links,
// no open to write through a link (a symbolic link in place of a data base
// file, dangling or not, is refused with ELOOP), and real synchronisations
// of the files and their directory.
//
// A virtual path goes through VSI*L. Only regular files are opened, decided
// by the type VSIStatExL gives before any open (EISDIR for a directory,
// ENXIO for any other known type), so an open never waits. Exclusive
// creation refuses a name that VSIStatExL finds (EEXIST). Locks are held in
// a table of this process (virtual files are the process's own, or shared
// with no lock at all), taken and tested as the POSIX layer's are. A file's
// sync is VSIFFlushL; a virtual directory has nothing to make durable.
#ifndef TALVIK_GDAL_VSI_FILE_SYSTEM_H_
#define TALVIK_GDAL_VSI_FILE_SYSTEM_H_

#include <cpl_vsi.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/files/file_system.h"
#include "database/files/posix_file_system.h"

namespace talvik {

// True for a path that a virtual file system of GDAL serves ("/vsimem/...",
// "/vsizip/..."), false for a plain path of the platform's file system.
bool isVirtualPath(const std::string& path);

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
  // Where GDAL's file system reads at an offset without moving the handle
  // (a local file): several threads may then read at once.
  bool readsConcurrently() const override { return positional_; }
  // A read that ends before the length the file had when it was opened
  // (the file shrank, or the virtual file system failed) is EIO.
  ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  VSILFILE* file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;  // where the handle stands
  bool positional_;             // reads go through PRead
};

// Takes over a handle GDAL has already opened (the index file an open
// request comes with) and learns its length. Gives EIO when the length
// cannot be learnt.
// REQUIRES: file != nullptr.
OpenedReadable adoptVsiFile(VSILFILE* file);

// Whether `path` names a regular file, by its type alone (VSIStatExL): 0 when
// it does (or when its file system tells no type), ENOENT when nothing is
// there, EISDIR for a directory, ENXIO for a pipe, device or socket.
int refusalOfVsiKind(const std::string& path);

class VsiFileSystem final : public FileSystem {
 public:
  OpenedWritable open(const std::string& path, OpenAccess access) override;
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override;
  // ENOENT for a missing file, EISDIR for a directory, ENXIO for anything
  // else that is no regular file, the platform's errno (or EIO) for any
  // other refusal.
  OpenedReadable openForReading(const std::string& path) override;

 private:
  PosixFileSystem platform_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_VSI_FILE_SYSTEM_H_
