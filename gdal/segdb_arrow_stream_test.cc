// The layer's native Arrow stream held row by row against what
// GetNextFeature gives, on the worked example, on lines that are no grid
// and on a grid of several batches: under GDAL's stream options, ignored
// fields, spatial and attribute filters, and on files with segments that
// cannot be read, with the same warnings; batches that stay within their
// bounds; and the stream read on several threads where the files allow it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_recordbatch.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "database/segments/segment_reader.h"
#include "gdal/segdb_arrow_stream.h"
#include "gdal/segdb_driver.h"
#include "gdal/segdb_gdal_api.h"
#include "tests/support/example_files.h"
#include "tests/support/generic_database.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::CollectedErrors;
using test_support::DatabaseBytes;
using test_support::Dataset;
using test_support::generated;
using test_support::putFile;
using test_support::putSingle;

constexpr const char* kDirectory = "/vsimem/segdb_arrow_test";
const std::string kIndexPath = std::string(kDirectory) + "/GRID1.NDX";

// One row as a reader of either path sees it: the FID (when given), each
// field given by name (nullopt: null), the geometry as ISO WKB (nullopt:
// none).
struct Row {
  std::optional<GIntBig> fid;
  std::vector<std::pair<std::string, std::optional<double>>> fields;
  std::optional<std::vector<GByte>> wkb;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << "fid " << (row.fid ? std::to_string(*row.fid) : "-");
  for (const auto& [name, value] : row.fields) {
    *out << ' ' << name << '=' << (value ? std::to_string(*value) : "null");
  }
  *out << " wkb " << (row.wkb ? std::to_string(row.wkb->size()) + " bytes" : "none");
}

struct Pass {
  std::vector<Row> rows;
  std::vector<std::string> messages;  // warnings and errors, in order
  std::vector<std::int64_t> batchLengths;
  bool failed = false;  // the stream ended with an error
};

std::vector<std::string> textsOf(const CollectedErrors& errors) {
  std::vector<std::string> texts;
  for (const auto& m : errors.messages()) texts.push_back(m.text);
  return texts;
}

// Every feature GetNextFeature gives, as rows with the given columns.
Pass byFeatures(OGRLayer& layer, bool fid) {
  Pass pass;
  CollectedErrors errors;
  layer.ResetReading();
  OGRFeatureDefn& definition = *layer.GetLayerDefn();
  while (OGRFeature* raw = layer.GetNextFeature()) {
    const std::unique_ptr<OGRFeature> feature(raw);
    Row row;
    if (fid) row.fid = feature->GetFID();
    for (int i = 0; i < definition.GetFieldCount(); ++i) {
      if (definition.GetFieldDefn(i)->IsIgnored()) continue;
      std::optional<double> value;
      if (feature->IsFieldSetAndNotNull(i)) value = feature->GetFieldAsDouble(i);
      row.fields.emplace_back(definition.GetFieldDefn(i)->GetNameRef(), value);
    }
    if (!definition.IsGeometryIgnored()) {
      if (const OGRGeometry* geometry = feature->GetGeometryRef()) {
        std::vector<GByte> wkb(geometry->WkbSize());
        geometry->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
        row.wkb = wkb;
      } else {
        row.wkb = std::nullopt;
      }
    }
    pass.rows.push_back(std::move(row));
  }
  pass.messages = textsOf(errors);
  return pass;
}

bool valid(const ArrowArray& column, std::int64_t i) {
  const auto* bits = static_cast<const GByte*>(column.buffers[0]);
  const std::int64_t at = i + column.offset;
  return bits == nullptr || ((bits[at / 8] >> (at % 8)) & 1) != 0;
}

// Every row of the layer's Arrow stream, read through the C interface from
// the start: GDAL 3.6 starts a stream at the first feature, later versions
// where the layer's reading stands.
Pass byArrow(OGRLayer& layer, const std::vector<std::string>& options = {}) {
  layer.ResetReading();
  Pass pass;
  CollectedErrors errors;
  CPLStringList list;
  for (const std::string& option : options) list.AddString(option.c_str());
  ArrowArrayStream stream;
  EXPECT_TRUE(layer.GetArrowStream(&stream, list.List()));
  ArrowSchema schema;
  EXPECT_EQ(stream.get_schema(&stream, &schema), 0);
  for (;;) {
    ArrowArray batch;
    const int status = stream.get_next(&stream, &batch);
    if (status != 0) {
      pass.failed = true;
      break;
    }
    if (batch.release == nullptr) break;
    pass.batchLengths.push_back(batch.length);
    EXPECT_EQ(batch.n_children, schema.n_children);
    for (std::int64_t i = 0; i < batch.length; ++i) {
      Row row;
      for (std::int64_t c = 0; c < schema.n_children; ++c) {
        const ArrowSchema& field = *schema.children[c];
        const ArrowArray& column = *batch.children[c];
        const std::int64_t at = i + column.offset;
        const std::string format = field.format;
        if (format == "l") {
          row.fid = static_cast<const std::int64_t*>(column.buffers[1])[at];
        } else if (format == "z") {
          if (valid(column, i)) {
            const auto* offsets = static_cast<const std::int32_t*>(column.buffers[1]);
            const auto* bytes = static_cast<const GByte*>(column.buffers[2]);
            row.wkb = std::vector<GByte>(bytes + offsets[at], bytes + offsets[at + 1]);
          }
        } else {
          std::optional<double> value;
          if (valid(column, i)) {
            value = format == "i" ? static_cast<const std::int32_t*>(column.buffers[1])[at]
                                  : static_cast<const double*>(column.buffers[1])[at];
          }
          row.fields.emplace_back(field.name, value);
        }
      }
      pass.rows.push_back(std::move(row));
    }
    batch.release(&batch);
  }
  schema.release(&schema);
  stream.release(&stream);
  pass.messages = textsOf(errors);
  return pass;
}

class SegdbArrowStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerSegdbDriver(); }
  void TearDown() override { VSIRmdirRecursive(kDirectory); }

  static Dataset open(const DatabaseBytes& bytes) {
    putFile(kIndexPath, bytes.index);
    putFile(std::string(kDirectory) + "/GRID1.LSF", bytes.coordinates);
    const char* const drivers[] = {"SEGDB", nullptr};
    return Dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
  }
};

// A grid of 17,472 segments.
DatabaseBytes largerGrid() {
  using test_support::arcMinutes;
  return generated({test_support::withBox(arcMinutes(40), arcMinutes(46), arcMinutes(0, 3),
                                          -arcMinutes(106), -arcMinutes(100), arcMinutes(0, 5))});
}

std::unique_ptr<OGRGeometry> polygon(const char* wkt) {
  OGRGeometry* geometry = nullptr;
  OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry);
  return std::unique_ptr<OGRGeometry>(geometry);
}

// The rows, through every option and ignored field, and under spatial
// filters (boxes and a triangle, through the spatial index) and attribute
// filters (one segment natively, others through GDAL's generic stream).
TEST_F(SegdbArrowStreamTest, RowsAreThoseOfGetNextFeature) {
  const std::pair<const char*, DatabaseBytes> bases[] = {
      {"worked example", generated({test_support::workedExample()})},
      {"generic lines", test_support::genericDatabase()},
      {"larger grid", largerGrid()},
  };
  const struct {
    const char* label;
    std::vector<std::string> options;
    const char* ignored;  // comma-separated, or null
    const char* spatial;  // WKT, or null
    const char* where;
  } cases[] = {
      {"default", {}, nullptr, nullptr, nullptr},
      {"small batches", {"MAX_FEATURES_IN_BATCH=7"}, nullptr, nullptr, nullptr},
      {"batches of one", {"MAX_FEATURES_IN_BATCH=0"}, nullptr, nullptr, nullptr},
      {"no fid", {"INCLUDE_FID=NO", "GEOMETRY_ENCODING=WKB"}, nullptr, nullptr, nullptr},
      {"ignored fields", {}, "code,last_record", nullptr, nullptr},
      {"ignored geometry", {"MAX_FEATURES_IN_BATCH=100"}, "OGR_GEOMETRY,segment", nullptr,
       nullptr},
      {"box", {}, nullptr, "POLYGON((-105.6 40.2,-103 40.2,-103 42,-105.6 42,-105.6 40.2))",
       nullptr},
      {"box, geometry ignored", {"MAX_FEATURES_IN_BATCH=50"}, "OGR_GEOMETRY",
       "POLYGON((-105.6 40.2,-103 40.2,-103 42,-105.6 42,-105.6 40.2))", nullptr},
      {"triangle", {}, nullptr, "POLYGON((-106 40,-100 40,-106 44,-106 40))", nullptr},
      {"triangle over the globe", {}, nullptr, "POLYGON((-180 -90,180 -90,-180 90,-180 -90))",
       nullptr},
      {"one segment", {}, nullptr, nullptr, "FID = 5"},
      {"one segment, box", {}, nullptr, "POLYGON((-106 40,-105.5 40,-105.5 40.5,-106 40))",
       "segment = 3"},
      {"attribute filter", {"MAX_FEATURES_IN_BATCH=9"}, nullptr, nullptr,
       "code > 0 AND segment < 2000"},
      {"attribute filter, box", {}, nullptr,
       "POLYGON((-105.6 40.2,-103 40.2,-103 42,-105.6 42,-105.6 40.2))", "aux1 = 0 AND code > 1"},
      {"attribute filter on the fid", {}, nullptr, nullptr, "FID > 3 AND FID < 7"},
      {"attribute filter, its field ignored", {}, "code", nullptr, "code > 0 AND segment < 9"},
      {"attribute filter, no fid", {"INCLUDE_FID=NO"}, "OGR_GEOMETRY", nullptr,
       "segment > 5 AND code = 5"},
  };
  for (const auto& [label, bytes] : bases) {
    SCOPED_TRACE(label);
    const Dataset dataset = open(bytes);
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      CPLStringList ignored(CSLTokenizeString2(c.ignored ? c.ignored : "", ",", 0));
      ASSERT_EQ(layer.SetIgnoredFields(const_cast<const char**>(ignored.List())), OGRERR_NONE);
      const std::unique_ptr<OGRGeometry> spatial = c.spatial ? polygon(c.spatial) : nullptr;
      layer.SetSpatialFilter(spatial.get());
      ASSERT_EQ(layer.SetAttributeFilter(c.where), OGRERR_NONE);
      EXPECT_EQ(layer.TestCapability(OLCFastGetArrowStream) != 0,
                c.where == nullptr || std::strstr(c.where, "AND") == nullptr || SEGDB_GDAL_3_8);
      const bool fid = std::find(c.options.begin(), c.options.end(), "INCLUDE_FID=NO") ==
                       c.options.end();
      const Pass features = byFeatures(layer, fid);
      const Pass arrow = byArrow(layer, c.options);
      EXPECT_FALSE(arrow.failed);
      EXPECT_EQ(arrow.rows, features.rows);
      EXPECT_EQ(arrow.messages, features.messages);
      EXPECT_THAT(arrow.batchLengths, ::testing::Each(::testing::Gt(0)));
      layer.SetSpatialFilter(nullptr);
      layer.SetAttributeFilter(nullptr);
      layer.SetIgnoredFields(nullptr);
    }
  }
}

// Batches hold at most MAX_FEATURES_IN_BATCH rows and come full until the
// last.
TEST_F(SegdbArrowStreamTest, BatchesAreAsLongAsAsked) {
  const Dataset dataset = open(largerGrid());
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  EXPECT_THAT(byArrow(layer).batchLengths, ::testing::ElementsAre(17472));
  EXPECT_THAT(byArrow(layer, {"MAX_FEATURES_IN_BATCH=3000"}).batchLengths,
              ::testing::ElementsAre(3000, 3000, 3000, 3000, 3000, 2472));
}

// Segments that cannot be read are left out, with GetNextFeature's
// warnings; a segment without points is a row without geometry.
TEST_F(SegdbArrowStreamTest, UnreadableSegmentsAreLeftOutAsGetNextFeatureLeavesThem) {
  const struct {
    const char* label;
    void (*edit)(DatabaseBytes&);
  } cases[] = {
      {"entry 4 beyond the coordinate file",
       [](DatabaseBytes& b) { putSingle(b.index, 4 * 20 + 4, 90.0F); }},
      {"entry 2 not whole", [](DatabaseBytes& b) { putSingle(b.index, 2 * 20, 8.5F); }},
      {"segment 7 without points",
       [](DatabaseBytes& b) { putSingle(b.index, 7 * 20 + 4, 17.0F); }},
      {"coordinate file cut inside record 40",
       [](DatabaseBytes& b) { b.coordinates.resize(16 * 39 + 7); }},
      {"every entry unreadable", [](DatabaseBytes& b) {
         for (int s = 1; s <= 12; ++s) putSingle(b.index, s * 20, 0.5F);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DatabaseBytes bytes = generated({test_support::workedExample()});
    c.edit(bytes);
    const CollectedErrors openWarnings;
    const Dataset dataset = open(bytes);
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    for (const char* batch : {"MAX_FEATURES_IN_BATCH=65536", "MAX_FEATURES_IN_BATCH=2"}) {
      const Pass features = byFeatures(layer, true);
      const Pass arrow = byArrow(layer, {batch});
      EXPECT_FALSE(arrow.failed);
      EXPECT_EQ(arrow.rows, features.rows);
      EXPECT_EQ(arrow.messages, features.messages);
      EXPECT_FALSE(arrow.messages.empty());
    }
  }
}

// On local files, which several threads can read at once, the batches are
// decoded on several threads: the rows and warnings are still those of
// GetNextFeature.
TEST_F(SegdbArrowStreamTest, LocalFilesReadOnSeveralThreadsGiveTheRowsOfGetNextFeature) {
  DatabaseBytes bytes = largerGrid();
  putSingle(bytes.index, 1 * 20 + 4, 5.0F);    // segment 1 without points
  putSingle(bytes.index, 300 * 20, 0.5F);      // segment 299 unreadable
  const test_support::TempDir folder;
  folder.write("GRID1.NDX", std::string(bytes.index.begin(), bytes.index.end()));
  folder.write("GRID1.LSF", std::string(bytes.coordinates.begin(), bytes.coordinates.end()));
  const char* const drivers[] = {"SEGDB", nullptr};
  const Dataset dataset(
      GDALDataset::Open(folder.file("GRID1.NDX").c_str(), GDAL_OF_VECTOR, drivers));
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", "4");
  const std::unique_ptr<OGRGeometry> box =
      polygon("POLYGON((-105.6 40.2,-103 40.2,-103 42,-105.6 42,-105.6 40.2))");
  for (const OGRGeometry* filter : std::vector<const OGRGeometry*>{nullptr, box.get()}) {
    layer.SetSpatialFilter(const_cast<OGRGeometry*>(filter));
    for (const char* batch : {"MAX_FEATURES_IN_BATCH=65536", "MAX_FEATURES_IN_BATCH=5000"}) {
      SCOPED_TRACE(batch);
      const Pass features = byFeatures(layer, true);
      const Pass arrow = byArrow(layer, {batch});
      EXPECT_EQ(arrow.rows, features.rows);
      EXPECT_EQ(arrow.messages, features.messages);
    }
  }
  CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", nullptr);
}

// Over files that several threads can read at once, the batch is decoded
// in chunks side by side: the same rows and warnings as on one thread,
// under every batch size and a filter, and the WKB of a batch within its
// bound; batches a client keeps past the pass's end, let go in any order,
// keep their rows while later batches are made.
TEST(ArrowBatchTest, ChunksOnSeveralThreadsGiveTheRowsOfOne) {
  DatabaseBytes bytes = largerGrid();
  putSingle(bytes.index, 1 * 20 + 4, 5.0F);       // segment 1 without points
  putSingle(bytes.index, 100 * 20, 0.5F);         // segment 99 unreadable
  putSingle(bytes.index, 5000 * 20 + 4, 1.0e6F);  // segment 4999 beyond the file
  const auto read = [&](unsigned threads, std::size_t maxRows, const ArrowSpatialFilter* filter,
                        bool keep = false) {
    test_support::MemoryReadableFiles files;
    files.add("GRID1.NDX", bytes.index);
    files.add("GRID1.LSF", bytes.coordinates);
    std::unique_ptr<SegmentReader> reader;
    EXPECT_TRUE(SegmentReader::openByName(files, "GRID1", reader).ok());
    EXPECT_TRUE(reader->hasSiblings());
    const std::vector<SegmentRange> ranges = {{1, 3000}, {3500, reader->segmentCount()}};
    std::size_t rangeAt = 0;
    std::uint64_t next = 1;
    ArrowBatchShape shape;
    shape.maxRows = maxRows;
    std::vector<std::string> said;
    const ArrowReports reports{[&](const ReadStatus& s) { said.push_back(s.message()); },
                               [&](const std::string& reason) { said.push_back(reason); }};
    std::vector<std::int64_t> fids;
    std::vector<std::int32_t> ends;
    std::vector<std::int64_t> nulls;
    std::vector<ArrowArray> kept;
    for (;;) {
      ArrowArray batch;
      EXPECT_EQ(nextArrowBatch(*reader, {ranges, rangeAt, next}, shape, filter, reports,
                               {threads, 500}, &batch),
                0);
      if (batch.release == nullptr) break;
      EXPECT_LE(static_cast<std::size_t>(batch.length), maxRows);
      if (keep) {
        // Every other batch let go at once, its buffers going to later
        // ones; the others kept and read now and after the pass.
        kept.push_back(batch);
        if (kept.size() % 2 == 1) {
          kept.back().release(&kept.back());
          continue;
        }
      }
      const auto* f = static_cast<const std::int64_t*>(batch.children[0]->buffers[1]);
      const auto* o = static_cast<const std::int32_t*>(batch.children[7]->buffers[1]);
      for (std::int64_t i = 0; i < batch.length; ++i) {
        fids.push_back(f[i]);
        ends.push_back(o[i + 1] - o[i]);
        if (!valid(*batch.children[7], i)) nulls.push_back(f[i]);
      }
      if (!keep) batch.release(&batch);
    }
    if (keep) {
      std::vector<std::int64_t> laterFids;
      std::vector<std::int32_t> laterEnds;
      for (ArrowArray& batch : kept) {
        if (batch.release == nullptr) continue;
        const auto* f = static_cast<const std::int64_t*>(batch.children[0]->buffers[1]);
        const auto* o = static_cast<const std::int32_t*>(batch.children[7]->buffers[1]);
        for (std::int64_t i = 0; i < batch.length; ++i) {
          laterFids.push_back(f[i]);
          laterEnds.push_back(o[i + 1] - o[i]);
        }
      }
      for (auto batch = kept.rbegin(); batch != kept.rend(); ++batch) {
        if (batch->release != nullptr) batch->release(&*batch);
      }
      EXPECT_EQ(laterFids, fids);
      EXPECT_EQ(laterEnds, ends);
    }
    return std::make_tuple(fids, ends, said, nulls);
  };
  ArrowSpatialFilter box{};
  box.box.MinX = -104.5;
  box.box.MaxX = -101.5;
  box.box.MinY = 41.5;
  box.box.MaxY = 44.5;
  box.isBox = true;
  box.passes = [](const GByte*, std::size_t) { return true; };
  for (const ArrowSpatialFilter* filter : {static_cast<const ArrowSpatialFilter*>(nullptr),
                                           static_cast<const ArrowSpatialFilter*>(&box)}) {
    for (std::size_t maxRows : {std::size_t{65536}, std::size_t{1777}, std::size_t{1}}) {
      SCOPED_TRACE(maxRows);
      const auto one = read(1, maxRows, filter);
      EXPECT_EQ(read(4, maxRows, filter), one);
      if (maxRows == 1777) {
        EXPECT_FALSE(std::get<0>(read(4, maxRows, filter, true)).empty());
      }
      EXPECT_FALSE(std::get<0>(one).empty());
      EXPECT_EQ(std::get<2>(one).size(), 3U);
      EXPECT_EQ(std::get<3>(one), filter == nullptr ? std::vector<std::int64_t>{1}
                                                    : std::vector<std::int64_t>{});
    }
  }
}

}  // namespace
}  // namespace talvik
