// The read loop of a GIS program over GDAL's C++ API (not a test; it prints
// figures): every feature of every layer of a vector data set, and every
// point of its lines, read and nothing written.
//
//   segdb_read_loop DATASET
//     Prints "features points seconds" and a sum of the coordinates (which
//     keeps the reads from being left out). GDAL finds the SEGDB plugin
//     through GDAL_DRIVER_PATH.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// The points of a line, or of each line of a multi-line.
void addPoints(const OGRGeometry& geometry, long long& points, double& sum) {
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbLineString: {
      const OGRLineString& line = *geometry.toLineString();
      const int n = line.getNumPoints();
      for (int i = 0; i < n; ++i) sum += line.getX(i) + line.getY(i);
      points += n;
      return;
    }
    case wkbMultiLineString:
      for (const OGRLineString* line : *geometry.toMultiLineString()) addPoints(*line, points, sum);
      return;
    default:
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: segdb_read_loop DATASET\n");
    return 2;
  }
  GDALAllRegister();
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!dataset) {
    std::fprintf(stderr, "segdb_read_loop: cannot open %s\n", argv[1]);
    return 1;
  }
  long long features = 0, points = 0;
  double sum = 0;
  for (OGRLayer* layer : dataset->GetLayers()) {
    layer->ResetReading();
    while (OGRFeature* feature = layer->GetNextFeature()) {
      ++features;
      if (const OGRGeometry* geometry = feature->GetGeometryRef()) {
        addPoints(*geometry, points, sum);
      }
      OGRFeature::DestroyFeature(feature);
    }
  }
  dataset.reset();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%lld features %lld points %.3f s (sum %.6g)\n", features, points, seconds.count(),
              sum);
  return 0;
}
