// The few places where GDAL's driver interface differs between the versions
// the driver builds on (3.6 to 3.12): methods that became const in 3.12.
#ifndef TALVIK_GDAL_SEGDB_GDAL_API_H_
#define TALVIK_GDAL_SEGDB_GDAL_API_H_

#include <gdal_version.h>

// GDALDataset::FlushCache returns a CPLErr (3.7).
#define SEGDB_GDAL_3_7 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 7, 0))
// ICreateLayer takes a geometry field definition, CreateField a const field
// definition (3.9).
#define SEGDB_GDAL_3_9 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 9, 0))
// GetExtent is implemented as IGetExtent (3.10).
#define SEGDB_GDAL_3_10 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 10, 0))

// GetLayerDefn, TestCapability, GetLayerCount and GetLayer are const (3.12).
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0)
#define SEGDB_CONST_3_12 const
#else
#define SEGDB_CONST_3_12
#endif

#endif  // TALVIK_GDAL_SEGDB_GDAL_API_H_
