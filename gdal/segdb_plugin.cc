// The entry points GDAL looks for in the plugin ogr_SEGDB.so.
#include <cpl_port.h>

#include "gdal/segdb_driver.h"

extern "C" {

__attribute__((visibility("default"))) void RegisterOGRSEGDB() { talvik::registerSegdbDriver(); }

__attribute__((visibility("default"))) void GDALRegisterMe() { talvik::registerSegdbDriver(); }

}  // extern "C"
