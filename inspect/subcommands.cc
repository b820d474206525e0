#include "inspect/subcommands.h"

#include <algorithm>
#include <iterator>

#include "inspect/csv_export.h"
#include "inspect/geojson_export.h"

namespace talvik {

namespace {

template <class Writer>
std::unique_ptr<ExportWriter> make(OutputSink& out) {
  return std::make_unique<Writer>(out);
}

constexpr ExportFormat kExportFormats[] = {
    {"geojson", "GeoJSON", "RFC 7946", make<GeoJsonExport>},
    {"csv", "CSV", "", make<CsvExport>},
};

}  // namespace

std::span<const ExportFormat> exportFormats() { return kExportFormats; }

const ExportFormat& defaultExportFormat() { return kExportFormats[0]; }

const ExportFormat* findExportFormat(std::string_view name) {
  const auto found = std::find_if(std::begin(kExportFormats), std::end(kExportFormats),
                                  [&](const ExportFormat& format) { return format.name == name; });
  return found == std::end(kExportFormats) ? nullptr : &*found;
}

}  // namespace talvik
