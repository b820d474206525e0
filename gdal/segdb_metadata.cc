#include "gdal/segdb_metadata.h"

#include <cpl_string.h>

namespace talvik {

void describeSegdbDriver(GDALDriver& driver) {
  driver.SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver.SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver.SetMetadataItem(GDAL_DMD_LONGNAME, "Segment data base (NDX/LSF)");
  driver.SetMetadataItem(GDAL_DMD_EXTENSION, "ndx");
  driver.SetMetadataItem(GDAL_DMD_HELPTOPIC, "segdb(7)");
  // Opened for update: the one layer is replaced (DeleteLayer), and takes
  // fields of any type for the features appended to it, of which only code,
  // aux1 and aux2 are stored.
  driver.SetMetadataItem(GDAL_DCAP_DELETE_LAYER, "YES");
  driver.SetMetadataItem(GDAL_DCAP_CREATE_FIELD, "YES");
  driver.SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES,
                         "Integer Integer64 Real String Date Time DateTime Binary IntegerList "
                         "Integer64List RealList StringList");
  // The driver runs no SQL of its own: GDAL's dialects go over the layer.
  driver.SetMetadataItem(GDAL_DMD_SUPPORTED_SQL_DIALECTS, "OGRSQL SQLITE");
  driver.SetMetadataItem(
      GDAL_DMD_OPENOPTIONLIST,
      "<OpenOptionList>"
      "  <Option name='SRS' type='string' default='EPSG:4326' description='Geographic coordinate "
      "system the longitudes and latitudes are in (the files carry none): EPSG:4267, NAD27, "
      "WKT...'/>"
      "</OpenOptionList>");
}

bool openOptionSrs(CSLConstList openOptions, std::optional<OGRSpatialReference>& srs) {
  srs.reset();
  const char* value = CSLFetchNameValue(openOptions, kSrsOpenOption);
  if (value == nullptr) return true;
  OGRSpatialReference chosen;
  if (chosen.SetFromUserInput(value, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS) !=
      OGRERR_NONE) {
    CPLError(CE_Failure, CPLE_IllegalArg, "open option %s=%s: not a coordinate system GDAL knows",
             kSrsOpenOption, value);
    return false;
  }
  if (!chosen.IsGeographic()) {
    CPLError(CE_Failure, CPLE_IllegalArg,
             "open option %s=%s: not a geographic coordinate system; the files hold longitudes "
             "and latitudes in degrees",
             kSrsOpenOption, value);
    return false;
  }
  // Longitude first, as GIS programs expect, whatever the system's own axis
  // order.
  chosen.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  srs = chosen;
  return true;
}

}  // namespace talvik
