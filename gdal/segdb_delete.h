// Deleting a segment data base through GDAL (GDALDriver::Delete: the
// QuietDelete before every create over an existing name, gdalmanage delete,
// DeleteDataSource), and removing a coordinate file left without its index
// file, both under the writer's lock.
//
// Before anything is removed, every file is opened for writing and locked
// with talvik's exclusive lock (WritableFile::lock, through the driver's
// file layer, vsi_file_system.h): a file that another program holds (talvik
// running, a GIS program writing through this driver) refuses the whole
// delete, and nothing is changed. The files are then removed while the
// locks are held, the index file first, so that a removal that fails half
// way leaves at worst a coordinate file without its index file, which the
// next creation replaces; a writer that opened a file just before the
// removal finds it gone when it takes the lock, and gives up
// (PosixWritableFile::lock). A file that cannot be opened for writing (no
// permission) is tested for a lock instead.
#ifndef TALVIK_GDAL_SEGDB_DELETE_H_
#define TALVIK_GDAL_SEGDB_DELETE_H_

#include <gdal_priv.h>

#include <string>
#include <vector>

namespace talvik {

// The driver's Delete: removes the index file `indexPath` and its
// coordinate file (either spelling found beside it). CE_None when both are
// gone (a missing coordinate file is passed over); CE_Failure, after a
// CE_Failure error, for a name without the extension .ndx, a missing index
// file or one that does not begin with an index header, a data base that
// another program is writing (nothing changed), or a file that cannot be
// removed.
CPLErr deleteSegdb(const char* indexPath);

// Removes `paths` as the delete does; `what` begins the messages (e.g.
// "SEGDB: GRID1.NDX"). False after a CE_Failure error.
bool removeUnlessLocked(const std::vector<std::string>& paths, const std::string& what);

// Before a creation: the coordinate file that the creation makes, found
// beside the missing index file `indexPath` (left by a delete of the index
// file alone, as QGIS's "create or overwrite file" makes one), is removed
// with a warning naming it, unless another program holds it. False after a
// CE_Failure error; true when there was none or it is gone.
bool removeOrphanCoordinates(const std::string& indexPath);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_DELETE_H_
