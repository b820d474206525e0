// The GDAL vector driver SEGDB: segment data bases (NAME.NDX and NAME.LSF)
// through GDAL's virtual file layer: read, appended to (segdb_dataset.h),
// created from other data (segdb_dataset.h) and deleted (segdb_delete.h).
#ifndef TALVIK_GDAL_SEGDB_DRIVER_H_
#define TALVIK_GDAL_SEGDB_DRIVER_H_

#include <gdal_priv.h>

namespace talvik {

// TRUE for a name ending in ".ndx" in any case whose first bytes are an
// index header (pointHeaderCount 5), whether or not its coordinate file lies
// beside it (the open names a missing one); FALSE, without an error, for
// anything else.
int identifySegdb(GDALOpenInfo* openInfo);

// Registers the driver SEGDB with GDAL's driver manager, once; a GDAL whose
// version differs from the one the driver was built against is refused with
// an error. Its Delete honours a writer's lock (segdb_delete.h); its Create
// (segdb_dataset.h) first replaces a coordinate file left without its index
// file, with a warning.
void registerSegdbDriver();

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_DRIVER_H_
