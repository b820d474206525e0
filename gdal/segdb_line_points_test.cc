// The points of every line the layer gives, bit for bit the MBF doubles of
// their records at their fields' offsets, longitude as x: on a data base
// whose coordinate bytes are no encoder's (fractions that round, ties to
// even among them, a zero exponent under other bytes, the largest
// exponent), with segments of one point, of a few and of more than a block,
// read through GetNextFeature, GetFeature and a spatial filter.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/format/mbf.h"
#include "database/format/records.h"
#include "gdal/segdb_driver.h"
#include "tests/support/generic_database.h"
#include "tests/support/segdb_test_support.h"

namespace talvik {
namespace {

using test_support::Dataset;
using test_support::DatabaseBytes;
using test_support::Feature;
using test_support::putFile;

constexpr const char* kDirectory = "/vsimem/segdb_line_points_test";
const std::string kIndexPath = std::string(kDirectory) + "/LINES.NDX";

// The generic data base with every point record's bytes disturbed: the
// three lowest fraction bits of each number run through all eight values
// (4 is a tie), every 13th latitude has a zero exponent under its fraction
// bytes and every 29th longitude the largest exponent.
DatabaseBytes disturbed() {
  DatabaseBytes bytes = test_support::genericDatabase();
  std::vector<std::uint8_t>& lsf = bytes.coordinates;
  const std::size_t records = lsf.size() / kCoordinateRecordLength;
  for (std::size_t r = kFirstPointRecord; r <= records; ++r) {
    std::uint8_t* record = lsf.data() + (r - 1) * kCoordinateRecordLength;
    std::uint8_t* latitude = record + PointRecord::latitude.offset;
    std::uint8_t* longitude = record + PointRecord::longitude.offset;
    latitude[0] = static_cast<std::uint8_t>((latitude[0] & ~7U) | (r % 8));
    longitude[0] = static_cast<std::uint8_t>((longitude[0] & ~7U) | ((r * 3) % 8));
    if (r % 13 == 0) latitude[7] = 0;
    if (r % 29 == 0) longitude[7] = 0xFF;
  }
  return bytes;
}

double stored(const std::vector<std::uint8_t>& lsf, std::uint64_t record, RecordField field) {
  MbfDouble number;
  std::memcpy(number.data(), lsf.data() + (record - 1) * kCoordinateRecordLength + field.offset,
              number.size());
  return fromMbfDouble(number);
}

class SegdbLinePointsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerSegdbDriver(); }
  void SetUp() override {
    bytes_ = disturbed();
    putFile(kIndexPath, bytes_.index);
    putFile(std::string(kDirectory) + "/LINES.LSF", bytes_.coordinates);
    const char* const drivers[] = {"SEGDB", nullptr};
    dataset_.reset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
    ASSERT_NE(dataset_, nullptr);
    layer_ = dataset_->GetLayer(0);
  }
  void TearDown() override {
    dataset_.reset();
    VSIRmdirRecursive(kDirectory);
  }

  // Whether the feature's line is the stored points of its records, bit for
  // bit (a segment of one point: that point twice).
  void expectStoredPoints(const OGRFeature& feature) {
    SCOPED_TRACE("segment " + std::to_string(feature.GetFID()));
    const auto first = static_cast<std::uint64_t>(feature.GetFieldAsInteger("first_record"));
    const auto last = static_cast<std::uint64_t>(feature.GetFieldAsInteger("last_record"));
    const OGRGeometry* geometry = feature.GetGeometryRef();
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(wkbFlatten(geometry->getGeometryType()), wkbLineString);
    const OGRLineString& line = *geometry->toLineString();
    const std::uint64_t named = last + 1 - first;
    ASSERT_EQ(static_cast<std::uint64_t>(line.getNumPoints()), named == 1 ? 2 : named);
    for (int i = 0; i < line.getNumPoints(); ++i) {
      const std::uint64_t record = first + (named == 1 ? 0 : static_cast<std::uint64_t>(i));
      ASSERT_EQ(std::bit_cast<std::uint64_t>(line.getX(i)),
                std::bit_cast<std::uint64_t>(
                    stored(bytes_.coordinates, record, PointRecord::longitude)))
          << "record " << record;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(line.getY(i)),
                std::bit_cast<std::uint64_t>(
                    stored(bytes_.coordinates, record, PointRecord::latitude)))
          << "record " << record;
    }
  }

  DatabaseBytes bytes_;
  Dataset dataset_;
  OGRLayer* layer_ = nullptr;
};

TEST_F(SegdbLinePointsTest, EveryLineIsItsStoredPointsHoweverItIsRead) {
  const auto segments = static_cast<GIntBig>(test_support::genericSegments().size());
  GIntBig streamed = 0;
  layer_->ResetReading();
  while (OGRFeature* feature = layer_->GetNextFeature()) {
    ++streamed;
    expectStoredPoints(Feature(feature).operator*());
  }
  EXPECT_EQ(streamed, segments);

  for (GIntBig fid = segments; fid >= 1; --fid) {
    Feature feature(layer_->GetFeature(fid));
    ASSERT_NE(feature, nullptr);
    expectStoredPoints(*feature);
  }

  // The whole globe, and more: the spatial filter reads the points too.
  layer_->SetSpatialFilterRect(-1.0e39, -1.0e39, 1.0e39, 1.0e39);
  GIntBig filtered = 0;
  layer_->ResetReading();
  while (OGRFeature* feature = layer_->GetNextFeature()) {
    ++filtered;
    expectStoredPoints(Feature(feature).operator*());
  }
  EXPECT_EQ(filtered, segments);
}

}  // namespace
}  // namespace talvik
