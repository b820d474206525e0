#include "gdal/segdb_delete.h"

#include <cpl_vsi.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "database/files/database_names.h"
#include "database/files/file_errors.h"
#include "database/format/file_name.h"
#include "database/format/records.h"
#include "gdal/exception_barrier.h"
#include "gdal/segdb_names.h"
#include "gdal/vsi_file_system.h"

namespace talvik {
namespace {

bool existsAsFile(const std::string& path) {
  // A folder of that name exists too, but does not count as a file.
  VSIStatBufL status{};
  return VSIStatExL(path.c_str(), &status, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
         !VSI_ISDIR(status.st_mode);
}

// The file begins with an index header record.
bool holdsAnIndexHeader(const std::string& path) {
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::uint8_t header[IndexHeaderRecord::size] = {};
  // A file shorter than a record gives a smaller span, so the check sees the bytes read and not
  // the zeros behind them.
  const std::size_t read = VSIFReadL(header, 1, sizeof header, file);
  VSIFCloseL(file);
  return startsWithIndexHeader(std::span<const std::uint8_t>(header, read));
}

// A file held for its removal: locked, or (opened read-only) found unlocked.
struct HeldFile {
  std::string path;
  std::unique_ptr<WritableFile> file;
};

// Opens and locks `path`; 0, or the errno of the refusal (EWOULDBLOCK when
// another program holds it). A missing file gives ENOENT.
int hold(VsiFileSystem& files, const std::string& path, HeldFile& held) {
  held.path = path;
  OpenedWritable opened = files.open(path, OpenAccess::kReadWrite);
  if (isAccessDenial(opened.error)) {
    // Removing a file needs only its directory: test the lock without one.
    opened = files.open(path, OpenAccess::kReadOnly);
    if (opened.error != 0) return opened.error;
    held.file = std::move(opened.file);
    return held.file->testLock();
  }
  if (opened.error != 0) return opened.error;
  held.file = std::move(opened.file);
  return held.file->lock();
}

}  // namespace

bool removeUnlessLocked(const std::vector<std::string>& paths, const std::string& what) {
  VsiFileSystem files;
  std::vector<HeldFile> heldFiles;
  for (const std::string& path : paths) {
    HeldFile held;
    const int refusal = hold(files, path, held);
    // The file went missing after the caller listed it: nothing to remove, and no reason to refuse
    // the rest.
    if (refusal == ENOENT) continue;
    // The two names may stand for different numbers on some systems, so both are asked for.
    if (refusal == EWOULDBLOCK || refusal == EAGAIN) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not deleted: another program (talvik, or a GIS program through this driver) "
               "is writing the data base; nothing was changed",
               what.c_str());
      return false;
    }
    if (refusal != 0) {
      CPLError(CE_Failure, CPLE_FileIO, "%s: not deleted: %s cannot be opened: %s; nothing was "
               "changed", what.c_str(), path.c_str(), VSIStrerror(refusal));
      return false;
    }
    heldFiles.push_back(std::move(held));
  }
  // Every file is held: remove them, in the order given, under the locks.
  bool removed = true;
  for (HeldFile& held : heldFiles) {
    // VSIUnlink may fail without setting errno; cleared first, a stale value cannot be reported,
    // and 0 becomes EIO.
    errno = 0;
    if (VSIUnlink(held.path.c_str()) != 0) {
      const int error = errno != 0 ? errno : EIO;
      CPLError(CE_Failure, CPLE_FileIO, "%s: deleting %s failed: %s", what.c_str(),
               held.path.c_str(), VSIStrerror(error));
      removed = false;
      // Going on after a failed index file would delete the coordinates that it still needs.
      break;
    }
  }
  // Closed after the unlinks, so that the locks last until the names are gone.
  for (HeldFile& held : heldFiles) held.file->close();
  return removed;
}

CPLErr deleteSegdb(const char* indexPath) {
  return guarded("SEGDB: deleting a data base", CE_Failure, [&] {
    const std::string index = indexPath;
    const std::string what = "SEGDB: " + index;
    if (!hasIndexExtension(index)) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not deleted: a segment data base is named by its index file, NAME.NDX",
               what.c_str());
      return CE_Failure;
    }
    if (!existsAsFile(index)) {
      CPLError(CE_Failure, CPLE_OpenFailed, "%s: not deleted: there is no such index file",
               what.c_str());
      return CE_Failure;
    }
    if (!holdsAnIndexHeader(index)) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: not deleted: the file does not begin with the header of a segment data base",
               what.c_str());
      return CE_Failure;
    }
    // Its own coordinate file, never another data base's.
    std::vector<std::string> paths{index};
    VsiFileSystem files;
    const std::string coordinates = databaseNamesOf(files, index).coordinates;
    if (existsAsFile(coordinates)) paths.push_back(coordinates);
    return removeUnlessLocked(paths, what) ? CE_None : CE_Failure;
  });
}

bool removeOrphanCoordinates(const std::string& indexPath) {
  if (!hasIndexExtension(indexPath) || existsAsFile(indexPath)) return true;
  // The coordinate file the creation makes.
  const std::string orphan = ownCoordinateName(indexPath);
  if (!existsAsFile(orphan)) return true;
  // Another data base's coordinate file is no orphan (coast.LSF beside
  // coast.ndx, when coast.NDX is created).
  VsiFileSystem files;
  if (!otherOwnerOf(files, indexPath, orphan).empty()) return true;
  CPLError(CE_Warning, CPLE_AppDefined,
           "SEGDB: %s has no index file %s beside it: it is replaced by the new data base",
           orphan.c_str(), indexPath.c_str());
  return removeUnlessLocked({orphan}, "SEGDB: " + orphan);
}

}  // namespace talvik
