#include "gdal/segdb_driver.h"

#include <span>

#include "gdal/exception_barrier.h"
#include "gdal/segdb_dataset.h"
#include "gdal/segdb_delete.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_metadata.h"
#include "gdal/segdb_names.h"

namespace talvik {
namespace {

constexpr const char* kDriverName = "SEGDB";

GDALDataset* openSegdb(GDALOpenInfo* openInfo) {
  return guarded("SEGDB: opening a data base", static_cast<GDALDataset*>(nullptr), [&] {
    if (identifySegdb(openInfo) != TRUE) return static_cast<GDALDataset*>(nullptr);
    return SegdbDataset::open(openInfo);
  });
}

int identifySegdbGuarded(GDALOpenInfo* openInfo) {
  return guarded("SEGDB: recognising a data base", FALSE, [&] { return identifySegdb(openInfo); });
}

GDALDataset* createSegdb(const char* name, int xSize, int ySize, int bands, GDALDataType,
                         SEGDB_CREATE_OPTIONS options) {
  if (xSize != 0 || ySize != 0 || bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "SEGDB: a segment data base holds vectors only");
    return nullptr;
  }
  // GDAL's QuietDelete has removed an unlocked data base of this name; a
  // coordinate file left without its index file goes too.
  const bool cleared = guarded("SEGDB: Create", false, [&] { return removeOrphanCoordinates(name); });
  if (!cleared) return nullptr;
  return SegdbDataset::create(name, options);
}

}  // namespace

int identifySegdb(GDALOpenInfo* openInfo) {
  if (openInfo->fpL == nullptr || !hasIndexExtension(openInfo->pszFilename)) return FALSE;
  const std::span<const std::uint8_t> header(openInfo->pabyHeader,
                                             static_cast<std::size_t>(openInfo->nHeaderBytes));
  // An index header is claimed even without its coordinate file, so that
  // the open can say which file is missing.
  return startsWithIndexHeader(header) ? TRUE : FALSE;
}

namespace {

void registerDriver() {
  if (!GDAL_CHECK_VERSION("SEGDB driver")) return;
  if (GDALGetDriverByName(kDriverName) != nullptr) return;

  auto* driver = new GDALDriver();
  driver->SetDescription(kDriverName);
  describeSegdbDriver(*driver);
  describeSegdbCreation(*driver);
  driver->pfnIdentify = identifySegdbGuarded;
  driver->pfnOpen = openSegdb;
  driver->pfnCreate = createSegdb;
  driver->pfnDelete = deleteSegdb;
  GetGDALDriverManager()->RegisterDriver(driver);
}

}  // namespace

void registerSegdbDriver() {
  guarded("SEGDB: registering the driver", 0, [] {
    registerDriver();
    return 0;
  });
}

}  // namespace talvik
