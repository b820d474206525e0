// The few places where GDAL's driver interface differs between the versions
// the driver builds on (3.6 to 3.13), each named here once, after the
// version that brought the change. Nothing else tests GDAL_VERSION_NUM.
#ifndef TALVIK_GDAL_SEGDB_GDAL_API_H_
#define TALVIK_GDAL_SEGDB_GDAL_API_H_

#include <gdal_version.h>

// GDALDataset::FlushCache returns a CPLErr; GDALDataset::Close (3.7).
#define SEGDB_GDAL_3_7 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 7, 0))
// ICreateLayer takes its spatial reference as const, with SEGDB_CONST_3_8
// in its declarations (3.8).
#define SEGDB_GDAL_3_8 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 8, 0))
// ICreateLayer takes a geometry field definition, CreateField a const field
// definition (3.9).
#define SEGDB_GDAL_3_9 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 9, 0))
// A layer implements ISetSpatialFilter(int, const OGRGeometry*) and
// IGetExtent; the vector Memory driver is MEM's, registered by
// GDALRegister_MEM, and RegisterOGRMEM is gone (3.11).
#define SEGDB_GDAL_3_11 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 11, 0))
// GetLayerDefn, TestCapability, GetLayerCount and GetLayer are const, with
// SEGDB_CONST_3_12 in their declarations (3.12).
#define SEGDB_GDAL_3_12 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 12, 0))
// GDALDataset::Close takes a progress function and its data; the driver's
// pfnCreate takes its options as SEGDB_CREATE_OPTIONS, a CSLConstList; a
// virtual file system's handler is installed as a shared pointer (3.13).
#define SEGDB_GDAL_3_13 (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 13, 0))

#if SEGDB_GDAL_3_8
#define SEGDB_CONST_3_8 const
#else
#define SEGDB_CONST_3_8
#endif

#if SEGDB_GDAL_3_12
#define SEGDB_CONST_3_12 const
#else
#define SEGDB_CONST_3_12
#endif

#if SEGDB_GDAL_3_13
#define SEGDB_CREATE_OPTIONS CSLConstList
#else
#define SEGDB_CREATE_OPTIONS char**
#endif

#endif  // TALVIK_GDAL_SEGDB_GDAL_API_H_
