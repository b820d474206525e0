// The layer's own ways through a data base, each held against what GDAL's
// generic code gives: the spatial index against GDAL's brute-force filter of
// the same features in a memory layer, on graticules and on clustered and
// scattered generic data bases; ignored fields, with no coordinate record
// read for an ignored geometry; counts that hold on short files;
// SetNextByIndex and the filters that name one segment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gdal/segdb_driver.h"
#include "gdal/segdb_gdal_api.h"
#include "gdal/segdb_layer.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/test_grids.h"
#include "tests/support/generic_database.h"
#include "tests/support/random_database.h"
#include "tests/support/memory_readable_files.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using test_support::CollectedErrors;
using test_support::DatabaseBytes;
using test_support::generated;
using test_support::putFile;
using test_support::putSingle;
using test_support::Dataset;
using test_support::Feature;
using Geometry = std::unique_ptr<OGRGeometry>;

constexpr const char* kDirectory = "/vsimem/segdb_paths_test";
const std::string kIndexPath = std::string(kDirectory) + "/GRID1.NDX";

class SegdbLayerPathsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerSegdbDriver();
#if SEGDB_GDAL_3_11
    GDALRegister_MEM();
#else
    RegisterOGRMEM();
#endif
  }
  void TearDown() override { VSIRmdirRecursive(kDirectory); }

  static Dataset open(const DatabaseBytes& bytes) {
    putFile(kIndexPath, bytes.index);
    putFile(std::string(kDirectory) + "/GRID1.LSF", bytes.coordinates);
    const char* const drivers[] = {"SEGDB", nullptr};
    return Dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
  }

  // Every feature of `layer`, copied into a memory layer: it holds no index
  // and answers every filter by testing each feature.
  static Dataset bruteForceCopy(OGRLayer& layer) {
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    Dataset copy(memory->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* copied = copy->CopyLayer(&layer, layer.GetName());
    EXPECT_NE(copied, nullptr);
    return copy;
  }
};

// FID and the whole feature (fields and geometry) of every feature a pass
// gives, in order.
struct Listed {
  std::vector<GIntBig> fids;
  std::vector<Feature> features;
};

Listed listed(OGRLayer& layer) {
  Listed all;
  layer.ResetReading();
  while (OGRFeature* f = layer.GetNextFeature()) {
    all.fids.push_back(f->GetFID());
    all.features.emplace_back(f);
  }
  return all;
}

// The same fields and the same points (features of two layers are never
// Equal(): that needs one definition).
bool sameFeature(const OGRFeature& a, const OGRFeature& b) {
  if (a.GetFieldCount() != b.GetFieldCount()) return false;
  for (int i = 0; i < a.GetFieldCount(); ++i) {
    if (a.IsFieldSetAndNotNull(i) != b.IsFieldSetAndNotNull(i) ||
        a.GetFieldAsDouble(i) != b.GetFieldAsDouble(i)) {
      return false;
    }
  }
  const OGRGeometry* g = a.GetGeometryRef();
  const OGRGeometry* h = b.GetGeometryRef();
  return g == nullptr ? h == nullptr : h != nullptr && g->Equals(h);
}

// Sets the same filters on both layers and expects the same features.
void expectSameAnswers(OGRLayer& layer, OGRLayer& bruteForce, const OGRGeometry* filter,
                       const char* where, const std::string& label) {
  SCOPED_TRACE(label + (where != nullptr ? std::string(" where ") + where : std::string()));
  for (OGRLayer* each : {&layer, &bruteForce}) {
    // The layer keeps a copy of the filter.
    each->SetSpatialFilter(const_cast<OGRGeometry*>(filter));
    each->SetAttributeFilter(where);
  }
  const Listed found = listed(layer);
  const Listed expected = listed(bruteForce);
  ASSERT_THAT(found.fids, ElementsAreArray(expected.fids));
  for (std::size_t i = 0; i < found.features.size(); ++i) {
    EXPECT_TRUE(sameFeature(*found.features[i], *expected.features[i])) << found.fids[i];
  }
  EXPECT_EQ(layer.GetFeatureCount(TRUE), static_cast<GIntBig>(expected.fids.size()));
}

Geometry rectangle(double minX, double minY, double maxX, double maxY) {
  OGRLinearRing ring;
  ring.addPoint(minX, minY);
  ring.addPoint(maxX, minY);
  ring.addPoint(maxX, maxY);
  ring.addPoint(minX, maxY);
  ring.addPoint(minX, minY);
  auto polygon = std::make_unique<OGRPolygon>();
  polygon->addRing(&ring);
  return polygon;
}

Geometry fromWkt(const char* wkt) {
  OGRGeometry* geometry = nullptr;
  OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry);
  return Geometry(geometry);
}

// Filters for a data base of the given extent: boxes at random places and
// of random sizes, boxes whose edges lie on the extent's edges and on the
// lines of a grid of 1/2 and 1/4 of it, a box around everything, one beside
// it, a point, and shapes that are not boxes (a triangle, a line).
std::vector<Geometry> filtersFor(const OGREnvelope& extent, unsigned seed) {
  std::vector<Geometry> filters;
  const double w = extent.MaxX - extent.MinX;
  const double h = extent.MaxY - extent.MinY;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> share(-0.1, 1.1);
  std::uniform_real_distribution<double> size(0, 0.3);
  for (int i = 0; i < 30; ++i) {
    const double x = extent.MinX + share(random) * w;
    const double y = extent.MinY + share(random) * h;
    filters.push_back(rectangle(x, y, x + size(random) * w, y + size(random) * h));
  }
  for (const double a : {0.0, 0.25, 0.5}) {
    for (const double b : {0.25, 0.5, 1.0}) {
      if (b <= a) continue;
      filters.push_back(rectangle(extent.MinX + a * w, extent.MinY + a * h, extent.MinX + b * w,
                                  extent.MinY + b * h));
    }
  }
  filters.push_back(rectangle(extent.MinX - 1, extent.MinY - 1, extent.MaxX + 1, extent.MaxY + 1));
  filters.push_back(rectangle(extent.MaxX + 1, extent.MinY, extent.MaxX + 2, extent.MaxY));
  filters.push_back(rectangle(extent.MinX, extent.MinY, extent.MinX, extent.MinY));
  const double cx = extent.MinX + w / 2;
  const double cy = extent.MinY + h / 2;
  filters.push_back(fromWkt(CPLSPrintf("POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))",
                                       extent.MinX, extent.MinY, cx, extent.MaxY, cx, cy,
                                       extent.MinX, extent.MinY)));
  filters.push_back(fromWkt(CPLSPrintf("LINESTRING (%.17g %.17g, %.17g %.17g)", extent.MinX,
                                       extent.MaxY, extent.MaxX, cy)));
  return filters;
}

// Graticules (the sample grids and a larger one of 1,000 segments) and
// generic data bases whose segments lie together or are scattered over the
// globe, some of them empty: through the index, every filter gives exactly
// the features the brute-force filter gives, alone and with attribute
// filters, after the index was built by the first filter.
TEST_F(SegdbLayerPathsTest, SpatialFiltersGiveWhatTheBruteForceFilterGives) {
  std::vector<std::pair<std::string, DatabaseBytes>> bases = test_support::sampleDatabases();
  bases.emplace_back("1,000 segments",
                     generated({test_support::withBox(test_support::arcMinutes(40), test_support::arcMinutes(45),
                                                 test_support::arcMinutes(0, 12),
                                                 -test_support::arcMinutes(106),
                                                 -test_support::arcMinutes(101),
                                                 test_support::arcMinutes(0, 30))}));
  bases.emplace_back("generic lines", test_support::genericDatabase());
  bases.emplace_back("clustered", test_support::databaseOf(test_support::randomSegments(3000, true, 5)));
  bases.emplace_back("scattered", test_support::databaseOf(test_support::randomSegments(3000, false, 6)));
  unsigned seed = 0;
  for (const auto& [label, bytes] : bases) {
    SCOPED_TRACE(label);
    const Dataset dataset = open(bytes);
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    EXPECT_TRUE(layer.TestCapability(OLCFastSpatialFilter));
    const Dataset copy = bruteForceCopy(layer);
    OGRLayer& bruteForce = *copy->GetLayer(0);
    OGREnvelope extent;  // without points, around the corners
    if (bruteForce.GetExtent(&extent, TRUE) != OGRERR_NONE) extent.Merge(-106, 40);
    extent.Merge(extent.MinX + 0.5, extent.MinY + 0.5);
    int f = 0;
    for (const Geometry& filter : filtersFor(extent, ++seed)) {
      expectSameAnswers(layer, bruteForce, filter.get(), nullptr, "filter " + std::to_string(f++));
    }
    const Geometry box = rectangle(extent.MinX, extent.MinY, (extent.MinX + extent.MaxX) / 2,
                                   (extent.MinY + extent.MaxY) / 2);
    for (const char* where : {"FID = 3", "segment = 3", "segment > 4 AND code < 6"}) {
      expectSameAnswers(layer, bruteForce, box.get(), where, "half box");
    }
    expectSameAnswers(layer, bruteForce, nullptr, nullptr, "no filter");
  }
}

// Filters that name one segment are read straight from its entry; every
// other filter is left to GDAL, and all give what the brute-force filter
// gives.
TEST_F(SegdbLayerPathsTest, FiltersThatNameOneSegmentGiveWhatGdalGives) {
  const Dataset dataset = open(generated({test_support::workedExample()}));
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  const Dataset copy = bruteForceCopy(layer);
  OGRLayer& bruteForce = *copy->GetLayer(0);
  const struct {
    const char* where;
    bool oneSegment;
  } cases[] = {
      {"FID = 8", true},      {"fid = 8", true},         {"segment = 8", true},
      {"8 = segment", true},  {"(segment = 12)", true},  {"FID = 0", true},
      {"FID = -3", true},     {"segment = 13", true},    {"FID = 99999999999", true},
      {"segment = 8.5", false}, {"segment = 8.0", false}, {"first_record = 29", false},
      {"segment >= 11", false}, {"segment = 8 OR segment = 9", false},
      {"NOT segment = 8", false}, {"segment = 8 AND code = 5", false},
  };
  for (const auto& c : cases) {
    expectSameAnswers(layer, bruteForce, nullptr, c.where, "");
    EXPECT_EQ(layer.TestCapability(OLCFastFeatureCount), c.oneSegment) << c.where;
  }
  // With a spatial filter that the segment does not meet, and one it meets.
  const Geometry away = rectangle(-105.2, 40.1, -105.1, 40.2);
  const Geometry near = rectangle(-105.6, 40.4, -105.4, 40.6);
  for (const OGRGeometry* filter : {away.get(), near.get()}) {
    for (const char* where : {"FID = 3", "segment = 10"}) {
      expectSameAnswers(layer, bruteForce, filter, where, "spatial");
    }
  }
}

TEST_F(SegdbLayerPathsTest, SetNextByIndexGoesStraightToTheEntry) {
  const Dataset dataset = open(generated({test_support::workedExample()}));
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  EXPECT_TRUE(layer.TestCapability(OLCFastSetNextByIndex));
  const struct {
    GIntBig index;
    OGRErr result;
    GIntBig fid;  // of the next feature; 0 for none
  } cases[] = {{0, OGRERR_NONE, 1}, {5, OGRERR_NONE, 6}, {11, OGRERR_NONE, 12},
               {12, OGRERR_NONE, 0}, {13, OGRERR_FAILURE, 0}, {-1, OGRERR_FAILURE, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Feature(layer.GetNextFeature());
    EXPECT_EQ(layer.SetNextByIndex(c.index), c.result);
    if (c.result != OGRERR_NONE) continue;
    const Feature next(layer.GetNextFeature());
    EXPECT_EQ(next == nullptr ? 0 : next->GetFID(), c.fid);
    if (next != nullptr && c.fid < 12) {
      EXPECT_EQ(Feature(layer.GetNextFeature())->GetFID(), c.fid + 1);
    }
  }
  // Under filters, the index counts the features that pass them, as GDAL
  // counts them.
  const Dataset copy = bruteForceCopy(layer);
  OGRLayer& bruteForce = *copy->GetLayer(0);
  const Geometry box = rectangle(-105.9, 40.1, -105.1, 40.9);
  for (OGRLayer* each : {&layer, &bruteForce}) {
    each->SetSpatialFilter(box.get());
    each->SetAttributeFilter("segment > 2");
  }
  EXPECT_FALSE(layer.TestCapability(OLCFastSetNextByIndex));
  for (const GIntBig index : {0, 2, 3, 20}) {
    EXPECT_EQ(layer.SetNextByIndex(index), bruteForce.SetNextByIndex(index));
    const Feature found(layer.GetNextFeature());
    const Feature expected(bruteForce.GetNextFeature());
    EXPECT_EQ(found == nullptr ? 0 : found->GetFID(), expected == nullptr ? 0 : expected->GetFID())
        << index;
  }
}

// A layer over files in memory that count their reads.
struct CountedLayer {
  test_support::MemoryReadableFiles files;
  std::unique_ptr<SegdbLayer> layer;

  explicit CountedLayer(const DatabaseBytes& bytes) {
    files.add("GRID1.NDX", bytes.index);
    files.add("GRID1.LSF", bytes.coordinates);
    std::unique_ptr<SegmentReader> reader;
    EXPECT_TRUE(SegmentReader::openByName(files, "GRID1", reader).ok());
    layer = std::make_unique<SegdbLayer>("GRID1", std::move(reader));
  }
  std::size_t coordinateReads() const { return files.reads("GRID1.LSF"); }
};

// With the geometry ignored no coordinate record is read (on a data base
// whose coordinate file is larger than a block of the reader), neither by a
// pass nor by GetFeature; ignored fields are left unset. A spatial filter
// still gets its points, and the features it passes come without geometry.
TEST_F(SegdbLayerPathsTest, IgnoredGeometryReadsNoCoordinateRecord) {
  const DatabaseBytes bytes = generated({test_support::withBox(
      test_support::arcMinutes(40), test_support::arcMinutes(41), test_support::arcMinutes(0, 15),
      -test_support::arcMinutes(106), -test_support::arcMinutes(105), 10)});
  ASSERT_GT(bytes.coordinates.size(), 256U * 1024U);
  CountedLayer counted(bytes);
  SegdbLayer& layer = *counted.layer;
  EXPECT_TRUE(layer.TestCapability(OLCIgnoreFields));
  const Listed whole = listed(layer);
  ASSERT_GT(whole.fids.size(), 1000U);

  const char* ignored[] = {"OGR_GEOMETRY", "aux1", "first_record", nullptr};
  ASSERT_EQ(layer.SetIgnoredFields(ignored), OGRERR_NONE);
  const std::size_t before = counted.coordinateReads();
  const Listed attributes = listed(layer);
  const Feature last(layer.GetFeature(whole.fids.back()));
  EXPECT_EQ(layer.GetFeatureCount(TRUE), static_cast<GIntBig>(whole.fids.size()));
  EXPECT_EQ(counted.coordinateReads(), before);

  ASSERT_THAT(attributes.fids, ElementsAreArray(whole.fids));
  ASSERT_NE(last, nullptr);
  std::vector<const OGRFeature*> found;
  for (const Feature& f : attributes.features) found.push_back(f.get());
  found.push_back(last.get());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const OGRFeature& full = i < whole.features.size() ? *whole.features[i] : *whole.features.back();
    EXPECT_EQ(found[i]->GetGeometryRef(), nullptr);
    EXPECT_FALSE(found[i]->IsFieldSet(kAux1Field));
    EXPECT_FALSE(found[i]->IsFieldSet(kFirstRecordField));
    for (const int field : {kSegmentField, kCodeField, kLastRecordField, kAux2Field}) {
      EXPECT_EQ(found[i]->GetFieldAsDouble(field), full.GetFieldAsDouble(field));
    }
  }

  // A spatial filter reads the points it needs and gives the features
  // without them.
  const Geometry box = rectangle(-105.51, 40.4, -105.49, 40.6);
  layer.SetSpatialFilter(box.get());
  const Listed filtered = listed(layer);
  EXPECT_GT(counted.coordinateReads(), before);
  ASSERT_FALSE(filtered.fids.empty());
  for (const Feature& f : filtered.features) EXPECT_EQ(f->GetGeometryRef(), nullptr);
  layer.SetIgnoredFields(nullptr);
  EXPECT_THAT(listed(layer).fids, ElementsAreArray(filtered.fids));
}

// The count without filters is the header's only where the files hold what
// the header counts; elsewhere it is what a pass delivers.
TEST_F(SegdbLayerPathsTest, FeatureCountIsWhatAPassDelivers) {
  const struct {
    const char* label;
    void (*edit)(DatabaseBytes&);
    bool fast;
    GIntBig count;
    GIntBig delivered;
  } cases[] = {
      {"whole", [](DatabaseBytes&) {}, true, 12, 12},
      {"coordinate file cut after record 60",
       [](DatabaseBytes& b) { b.coordinates.resize(16 * 60); }, false, 9, 9},
      {"coordinate file cut inside record 40",
       [](DatabaseBytes& b) { b.coordinates.resize(16 * 39 + 7); }, false, 8, 8},
      {"index cut inside entry 7", [](DatabaseBytes& b) { b.index.resize(20 * 7 + 9); }, false, 6,
       6},
      {"last point record 82.5", [](DatabaseBytes& b) { putSingle(b.index, 8, 82.5F); }, false,
       12, 12},
      // Files as long as the header needs: its count stands, even where an
      // entry cannot be read (entries are not read for the count).
      {"entry 4 beyond the coordinate file",
       [](DatabaseBytes& b) { putSingle(b.index, 4 * 20 + 4, 90.0F); }, true, 12, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DatabaseBytes bytes = generated({test_support::workedExample()});
    c.edit(bytes);
    CollectedErrors errors;
    const Dataset dataset = open(bytes);
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    EXPECT_EQ(layer.TestCapability(OLCFastFeatureCount), c.fast);
    EXPECT_EQ(layer.GetFeatureCount(FALSE), c.count);
    EXPECT_EQ(static_cast<GIntBig>(listed(layer).fids.size()), c.delivered);
  }
}

}  // namespace
}  // namespace talvik
