// Creation of data bases through the SEGDB driver inside this process, over
// GDAL's in-memory files (and the in-memory file layer where refusals are
// injected): what each geometry becomes, where codes, aux values and the
// title come from, what is refused, and what a failure leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/format/mbf.h"
#include "gdal/segdb_dataset.h"
#include "gdal/segdb_driver.h"
#include "gdal/segdb_write_session.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test_support::CollectedErrors;
using test_support::Dataset;
using test_support::fileBytes;
using Points = std::vector<std::pair<double, double>>;  // x (longitude), y (latitude)

// The cases that go through the driver write below this one in-memory directory, so one recursive
// removal clears index and coordinate file together, and a loop's next round cannot read what the
// round before left.
constexpr const char* kDirectory = "/vsimem/segdb_create_test";
const std::string kIndexPath = std::string(kDirectory) + "/COAST.NDX";

// One segment as read back by the driver.
struct ReadSegment {
  // In file order: one point for each coordinate record of the segment. The order matters, since
  // the tests compare whole vectors.
  Points points;
  // Stored in single precision and widened on reading, so a stored 0.1 comes back as 0.1F and not
  // as the double 0.1.
  double code, aux1, aux2;
};

// The helpers go through GDAL's public interface, as a client would. A test creates a data base,
// adds features, lets the dataset close at the end of a block and only then calls readBack: the
// lock is held, and work outside a transaction may still be uncommitted, until that close.
class SegdbCreateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerSegdbDriver(); }
  // Also runs after a failed assertion has cut a test short, so the next test starts without its
  // files.
  void TearDown() override { VSIRmdirRecursive(kDirectory); }

  static GDALDriver* driver() { return GetGDALDriverManager()->GetDriverByName("SEGDB"); }
  // The zero sizes, zero bands and GDT_Unknown are how GDAL's Create asks for a vector dataset.
  // The result is null when the driver refuses, and tests of refusals compare it with nullptr.
  static Dataset create(const std::vector<std::string>& options = {},
                        const std::string& path = kIndexPath) {
    CPLStringList list;
    for (const std::string& option : options) list.AddString(option.c_str());
    return Dataset(driver()->Create(path.c_str(), 0, 0, 0, GDT_Unknown, list.List()));
  }
  // The default name matters: without a TITLE option "coast" becomes the title in the header, and
  // the refusal messages quote it. The cast serves GDAL versions whose CreateLayer takes a
  // non-const coordinate system.
  static OGRLayer* layer(GDALDataset& dataset, OGRwkbGeometryType type = wkbUnknown,
                         const std::vector<std::string>& options = {},
                         const OGRSpatialReference* crs = nullptr, const char* name = "coast") {
    CPLStringList list;
    for (const std::string& option : options) list.AddString(option.c_str());
    return dataset.CreateLayer(name, const_cast<OGRSpatialReference*>(crs), type, list.List());
  }
  // Returns CreateFeature's own result, so a caller can expect a refusal. The values are passed as
  // text, which OGR converts to each field's type; a null wkt gives a feature without geometry. No
  // FID is set, so messages can name such a feature only by its order.
  static OGRErr add(OGRLayer& layer, const char* wkt,
                    const std::vector<std::pair<const char*, const char*>>& fields = {}) {
    OGRFeature feature(layer.GetLayerDefn());
    for (const auto& [name, value] : fields) feature.SetField(name, value);
    if (wkt != nullptr) {
      OGRGeometry* geometry = nullptr;
      EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry), OGRERR_NONE) << wkt;
      // The feature takes ownership of the geometry, so nothing is freed here.
      feature.SetGeometryDirectly(geometry);
    }
    return layer.CreateFeature(&feature);
  }
  // Opens the closed data base with SEGDB as the one driver allowed, so no other driver can answer
  // for the file. The COMPLETE check makes each reading also a test that the last commit was
  // finished.
  static std::vector<ReadSegment> readBack(const std::string& path = kIndexPath) {
    const char* const drivers[] = {"SEGDB", nullptr};
    Dataset dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers));
    EXPECT_NE(dataset, nullptr);
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
    // value, so a failed open has to leave here before the pointer is used.
    if (dataset == nullptr) return {};
    EXPECT_STREQ(dataset->GetMetadataItem("COMPLETE"), "YES");
    std::vector<ReadSegment> segments;
    OGRLayer& layer = *dataset->GetLayer(0);
    for (auto& feature : layer) {
      ReadSegment segment{{}, feature->GetFieldAsDouble("code"), feature->GetFieldAsDouble("aux1"),
                          feature->GetFieldAsDouble("aux2")};
      const OGRLineString* line = feature->GetGeometryRef()->toLineString();
      for (int i = 0; i < line->getNumPoints(); ++i) {
        segment.points.emplace_back(line->getX(i), line->getY(i));
      }
      segments.push_back(segment);
    }
    return segments;
  }
  // Drops the code and aux values, so that a comparison covers the points and the order of the
  // segments alone.
  static std::vector<Points> pointsOf(const std::vector<ReadSegment>& segments) {
    std::vector<Points> all;
    for (const ReadSegment& s : segments) all.push_back(s.points);
    return all;
  }
};

// One feature's WKT and the segments it must become, in the order they are written. A polygon with
// one hole gives two: the outer ring, then the hole, each with its closing point repeated.
struct GeometryCase {
  const char* label;
  const char* wkt;
  std::vector<Points> segments;
};

// Parts without lines do not fail a feature that also has some: the collection's point is passed
// over and its line and ring give two segments, whereas a feature that is just a point is refused
// (FeaturesWithoutLinesAreRefusedOneByOne).
TEST_F(SegdbCreateTest, EachLineAndRingBecomesOneSegment) {
  const std::vector<GeometryCase> cases = {
      {"line", "LINESTRING (1.5 2.25,3.1 4.7,-0.1 0.3)", {{{1.5, 2.25}, {3.1, 4.7}, {-0.1, 0.3}}}},
      {"multi-line", "MULTILINESTRING ((1 2,3 4),(5 6,7 8,9 10))",
       {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}}},
      {"polygon with a hole", "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,3 3,2 2))",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}}},
      {"multipolygon", "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))",
       {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}},
      {"Z and M dropped", "LINESTRING ZM (1 2 3 4,5 6 7 8)", {{{1, 2}, {5, 6}}}},
      {"collection", "GEOMETRYCOLLECTION (POINT (9 9),LINESTRING (1 1,2 2),POLYGON ((0 0,1 0,0 1,0 0)))",
       {{{1, 1}, {2, 2}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}}},
      {"empty part passed over", "MULTILINESTRING (EMPTY,(1 2,3 4))", {{{1, 2}, {3, 4}}}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.label);
    {
      // Lives in its own block because its destruction is the close, and the close makes the
      // commit that readBack needs.
      Dataset dataset = create();
      ASSERT_NE(dataset, nullptr);
      OGRLayer* coast = layer(*dataset);
      ASSERT_NE(coast, nullptr);
      CollectedErrors errors;
      ASSERT_EQ(add(*coast, c.wkt), OGRERR_NONE);
    }
    // An exact comparison: values without a finite binary form, such as 3.1 and -0.1, must come
    // through the stored form unchanged.
    EXPECT_EQ(pointsOf(readBack()), c.segments);
    VSIRmdirRecursive(kDirectory);
  }
}

// The arc through (0,0), (1,1) and (2,0) is the upper half of the circle with centre (1,0) and
// radius 1, which gives a check that does not depend on how finely the curve is divided.
TEST_F(SegdbCreateTest, ACurveBecomesALineThroughItsPoints) {
  {
    Dataset dataset = create();
    ASSERT_EQ(add(*layer(*dataset, wkbCircularString), "CIRCULARSTRING (0 0,1 1,2 0)"),
              OGRERR_NONE);
  }
  const std::vector<ReadSegment> segments = readBack();
  ASSERT_EQ(segments.size(), 1u);
  const Points& arc = segments[0].points;
  // More than ten points shows that the arc was approximated, and that its three defining points
  // were not simply joined.
  ASSERT_GT(arc.size(), 10u);
  EXPECT_EQ(arc.front(), (std::pair{0.0, 0.0}));
  EXPECT_EQ(arc.back(), (std::pair{2.0, 0.0}));
  // The circle's equation with centre (1,0): at the top, (1,1), it gives 0 + 1 = 1. The tolerance
  // covers the rounding of the computed points.
  for (const auto& [x, y] : arc) EXPECT_NEAR((x - 1) * (x - 1) + y * y, 1.0, 1e-9);
}

TEST_F(SegdbCreateTest, EmptyAndNullGeometriesAreSkippedWithOneWarning) {
  // Declared before the dataset, so it is destroyed after it and would also collect a warning
  // given during the close.
  CollectedErrors errors;
  {
    Dataset dataset = create();
    OGRLayer& coast = *layer(*dataset);
    // Three of the six features have nothing to store (null, empty line, empty polygon), and two
    // carry Z. Each kind warns once, at its first feature, so two warnings are expected. The empty
    // ones still return OGRERR_NONE, and three segments remain.
    EXPECT_EQ(add(coast, nullptr), OGRERR_NONE);
    EXPECT_EQ(add(coast, "LINESTRING EMPTY"), OGRERR_NONE);
    EXPECT_EQ(add(coast, "LINESTRING (1 2,3 4)"), OGRERR_NONE);
    EXPECT_EQ(add(coast, "POLYGON EMPTY"), OGRERR_NONE);
    EXPECT_EQ(add(coast, "LINESTRING Z (1 2 3,3 4 5)"), OGRERR_NONE);
    EXPECT_EQ(add(coast, "LINESTRING Z (1 2 3,3 4 5)"), OGRERR_NONE);
  }
  // The warnings come as the features are given: one given at the close
  // would read as a failure of the close to some clients (Fiona).
  EXPECT_THAT(errors.texts(CE_Warning),
              ElementsAre(HasSubstr("feature #1 (in the order given) is skipped: it has no "
                                    "geometry, or an empty one"),
                          HasSubstr("Z and M values are dropped")));
  EXPECT_EQ(readBack().size(), 3u);
}

// A refusal costs its own feature and nothing more: the session stays writable, and the line given
// last is stored.
TEST_F(SegdbCreateTest, FeaturesWithoutLinesAreRefusedOneByOne) {
  CollectedErrors errors;
  {
    Dataset dataset = create();
    OGRLayer& coast = *layer(*dataset);
    EXPECT_EQ(add(coast, "POINT (1 2)"), OGRERR_FAILURE);
    EXPECT_EQ(add(coast, "LINESTRING (1 2)"), OGRERR_FAILURE);
    // 1e300 is an ordinary IEEE double but lies far beyond the Microsoft Binary Format, whose
    // largest value is about 1.7e38. The first point of this line is valid, yet the whole feature
    // is refused.
    EXPECT_EQ(add(coast, "LINESTRING (1 2,1e300 0)"), OGRERR_FAILURE);
    EXPECT_EQ(add(coast, "LINESTRING (1 2,3 4)"), OGRERR_NONE);  // the data base goes on
  }
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(HasSubstr("it is a Point; a segment data base holds lines and rings"),
                          HasSubstr("a line of one point; a segment needs two"),
                          HasSubstr("the point 1e+300 0 cannot be stored")));
  // The point (1,2) of the refused lines must not show up here: a feature is stored whole or not
  // at all.
  EXPECT_EQ(pointsOf(readBack()), (std::vector<Points>{{{1, 2}, {3, 4}}}));
}

// Three refused types come before an accepted one, which shows that a refusal does not use up the
// place of the one layer. The failures are matched in the order of the calls.
TEST_F(SegdbCreateTest, PointLayersLayersWithoutGeometryAndASecondLayerAreRefused) {
  Dataset dataset = create();
  CollectedErrors errors;
  EXPECT_EQ(layer(*dataset, wkbPoint), nullptr);
  EXPECT_EQ(layer(*dataset, wkbMultiPoint25D), nullptr);
  EXPECT_EQ(layer(*dataset, wkbNone), nullptr);
  // The error number tells a client that the request is unsupported, as opposed to a failure of
  // the files.
  EXPECT_EQ(CPLGetLastErrorNo(), CPLE_NotSupported);
  EXPECT_TRUE(dataset->TestCapability(ODsCCreateLayer));
  ASSERT_NE(layer(*dataset, wkbMultiPolygon), nullptr);
  EXPECT_TRUE(dataset->TestCapability(ODsCCreateLayer));  // for the driver's own refusal
  EXPECT_EQ(layer(*dataset, wkbLineString, {}, nullptr, "rivers"), nullptr);
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(HasSubstr("layer coast: a segment data base holds lines and rings, "
                                    "not Point geometries"),
                          HasSubstr("not 3D Multi Point geometries"),
                          HasSubstr("layer coast has no geometry field: a segment data base "
                                    "holds lines and rings"),
                          AllOf(HasSubstr("holds one layer, and has it already (coast): layer "
                                          "rivers is not created"),
                                HasSubstr("ogr2ogr -f SEGDB OUT.NDX SOURCE rivers"))));
}

// Where a value comes from: a constant or a field named by an option goes before a field that
// merely has the value's name, and a value with no source is 0.
TEST_F(SegdbCreateTest, CodesAndAuxValuesComeFromFieldsOrConstants) {
  struct ValueCase {
    const char* label;
    std::vector<std::string> options;
    std::vector<double> expected;  // code, aux1, aux2
  };
  // Fields: CODE (Real) 2.5, aux1 (Integer) 7, depth (Real) 0.1, kind (String) "12".
  const std::vector<ValueCase> cases = {
      {"fields named like the values", {}, {2.5, 7, 0}},
      {"named by options", {"CODE_FIELD=depth", "AUX2_FIELD=kind"}, {0.1F, 7, 12}},
      {"constants", {"CODE=-3", "AUX1=1e30"}, {-3, 1e30F, 0}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    {
      Dataset dataset = create();
      // The options can name fields that do not exist yet: CODE_FIELD=depth is given here, and
      // depth is added by the loop below. The names therefore cannot be settled when the layer is
      // created.
      OGRLayer& coast = *layer(*dataset, wkbLineString, c.options);
      for (const auto& [name, type] : std::vector<std::pair<const char*, OGRFieldType>>{
               {"CODE", OFTReal}, {"aux1", OFTInteger}, {"depth", OFTReal}, {"kind", OFTString}}) {
        OGRFieldDefn field(name, type);
        ASSERT_EQ(coast.CreateField(&field), OGRERR_NONE);
      }
      ASSERT_EQ(add(coast, "LINESTRING (1 2,3 4)",
                    {{"CODE", "2.5"}, {"aux1", "7"}, {"depth", "0.1"}, {"kind", "12"}}),
                OGRERR_NONE);
    }
    const std::vector<ReadSegment> segments = readBack();
    ASSERT_EQ(segments.size(), 1u);
    // Exact on purpose: a depth of 0.1 must read back as 0.1F, about 0.100000001, so comparing
    // with the double 0.1 would fail.
    EXPECT_EQ(segments[0].code, c.expected[0]);
    EXPECT_EQ(segments[0].aux1, c.expected[1]);
    EXPECT_EQ(segments[0].aux2, c.expected[2]);
    VSIRmdirRecursive(kDirectory);
  }
}

// The geometry is valid in both attempts, so the value alone can be the cause. A text field is
// accepted as the source of aux1, and its content is judged feature by feature.
TEST_F(SegdbCreateTest, AValueThatNoSingleHoldsFailsItsFeature) {
  CollectedErrors errors;
  Dataset dataset = create();
  OGRLayer& coast = *layer(*dataset, wkbLineString, {"AUX1_FIELD=name"});
  for (const auto& [name, type] :
       std::vector<std::pair<const char*, OGRFieldType>>{{"code", OFTReal}, {"name", OFTString}}) {
    OGRFieldDefn field(name, type);
    ASSERT_EQ(coast.CreateField(&field), OGRERR_NONE);
  }
  OGRFeature feature(coast.GetLayerDefn());
  // With an FID set, messages say "feature 17"; without one they count the features in the order
  // given.
  feature.SetFID(17);
  feature.SetField("code", 1e39);
  feature.SetGeometryDirectly(new OGRLineString());
  feature.GetGeometryRef()->toLineString()->addPoint(1, 2);
  feature.GetGeometryRef()->toLineString()->addPoint(3, 4);
  EXPECT_EQ(coast.CreateFeature(&feature), OGRERR_FAILURE);
  // The code is put right before the name is set, so the second failure can come from the aux1
  // field alone. CreateFeature leaves the feature with its caller, which is why it can be changed
  // and given again.
  feature.SetField("code", 1.0);
  feature.SetField("name", "north shore");
  EXPECT_EQ(coast.CreateFeature(&feature), OGRERR_FAILURE);
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(HasSubstr("feature 17: field code (the code) holds 1e+39, "
                                    "beyond what a single-precision value holds"),
                          HasSubstr("feature 17: field name (the aux1) holds 'north shore', which "
                                    "is not a number")));
}

// A text field named like a value (every column of a CSV file is text)
// gives the number its text holds; other text fails its feature by its FID
// and the field; empty text is no value. The fields that are not stored are
// named once, at the first feature.
TEST_F(SegdbCreateTest, TextFieldsNamedLikeTheValuesGiveTheirNumbers) {
  struct TextCase {
    const char* code;
    OGRErr result;
    double stored;
  };
  // The whole text must be a number: a leading space is allowed, but "3 apples" is refused and not
  // read as 3. The empty text succeeds and stores 0, as a missing value does.
  const std::vector<TextCase> cases = {
      {"12", OGRERR_NONE, 12}, {" -7.5", OGRERR_NONE, -7.5}, {"", OGRERR_NONE, 0},
      {"x", OGRERR_FAILURE, 0}, {"3 apples", OGRERR_FAILURE, 0},
  };
  CollectedErrors errors;
  {
    Dataset dataset = create();
    OGRLayer& coast = *layer(*dataset, wkbLineString);
    // "Code" in mixed case must still be found as the code. The other two are listed in the
    // warning in the order they are added here.
    for (const char* name : {"name", "Code", "depth"}) {
      OGRFieldDefn field(name, OFTString);
      ASSERT_EQ(coast.CreateField(&field), OGRERR_NONE);
    }
    // Raised before each use, so the five cases get FIDs 41 to 45, and the two refused ones are 44
    // and 45, the numbers in the messages below.
    GIntBig fid = 40;
    for (const TextCase& c : cases) {
      SCOPED_TRACE(c.code);
      OGRFeature feature(coast.GetLayerDefn());
      feature.SetFID(++fid);
      feature.SetField("Code", c.code);
      feature.SetGeometryDirectly(new OGRLineString());
      feature.GetGeometryRef()->toLineString()->addPoint(1, 2);
      feature.GetGeometryRef()->toLineString()->addPoint(3, 4);
      EXPECT_EQ(coast.CreateFeature(&feature), c.result);
    }
  }
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(HasSubstr("feature 44: field Code (the code) holds 'x', which is not a "
                                    "number"),
                          HasSubstr("feature 45: field Code (the code) holds '3 apples'")));
  EXPECT_THAT(errors.texts(CE_Warning),
              ElementsAre(HasSubstr("layer coast: fields not stored (a segment data base keeps a "
                                    "code and two aux values for each segment): name, depth")));
  std::vector<double> codes;
  for (const ReadSegment& segment : readBack()) codes.push_back(segment.code);
  // The two refused features leave no gap: three of the five were stored, in the order given.
  EXPECT_THAT(codes, ElementsAre(12, -7.5, 0));
}

TEST_F(SegdbCreateTest, BadConstantsAreRefusedAtCreateLayer) {
  // Three ways to be no usable number: text, a value out of range, and one that parses but is not
  // finite. 3e38 would fit an IEEE single, whose limit is about 3.4e38, but not a Microsoft Binary
  // Format single, which ends near 1.7e38.
  for (const char* option : {"CODE=x", "AUX2=3e38", "AUX1=nan"}) {
    SCOPED_TRACE(option);
    Dataset dataset = create();
    ASSERT_NE(dataset, nullptr);
    CollectedErrors errors;
    EXPECT_EQ(layer(*dataset, wkbLineString, {option}), nullptr);
    EXPECT_THAT(errors.texts(CE_Failure),
                ElementsAre(HasSubstr("is not a number that a single-precision value can hold")));
    // Closed by hand before its directory is removed, because the dataset holds its files until
    // then.
    dataset.reset();
    VSIRmdirRecursive(kDirectory);
  }
}

// Reads the coordinate file's bytes directly, since the layout of the title record is the subject
// here and not what the driver makes of it.
TEST_F(SegdbCreateTest, TheHeaderHoldsTheTitleAndTheCornersOfThePoints) {
  struct TitleCase {
    std::vector<std::string> options;
    std::string bytes;
    std::string cutFrom;  // the warning's words for the title given, when it is cut
  };
  // A title takes one byte for each character and is padded with spaces to 16, so the second case
  // has nine characters and seven spaces, however long its UTF-8 form is. In the third the euro
  // sign has no code page 437 glyph, but it lies behind the cut and so causes the warning of the
  // cut, not a refusal.
  const std::vector<TitleCase> cases = {
      {{}, "coast           ", ""},
      {{"TITLE=Küste ½ ∞"}, "K\x81ste \xAB \xEC       ", ""},
      {{"TITLE=A title longer than sixteen characters €"}, "A title longer t",
       "TITLE 'A title longer than sixteen characters €'"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    CollectedErrors errors;
    {
      Dataset dataset = create(c.options);
      ASSERT_NE(dataset, nullptr);
      OGRLayer& coast = *layer(*dataset);
      ASSERT_EQ(add(coast, "LINESTRING (-106 40.5,-105.5 41)"), OGRERR_NONE);
      ASSERT_EQ(add(coast, "LINESTRING (-105 40,-105.25 40.25)"), OGRERR_NONE);
    }
    const std::vector<std::uint8_t> coordinates =
        fileBytes(std::string(kDirectory) + "/COAST.LSF");
    // Records of 16 bytes: five for the title and the four corners, then one for each of the four
    // points, 144 bytes in all.
    ASSERT_EQ(coordinates.size(), 16u * 9);
    EXPECT_EQ(std::string(coordinates.begin(), coordinates.begin() + 16), c.bytes);
    // Decodes the eight bytes at an offset as a Microsoft Binary Format double. The corners start
    // at 16, behind the title, with a latitude and then a longitude of 8 bytes each.
    auto mbfAt = [&](std::size_t offset) {
      MbfDouble bytes;
      std::copy_n(coordinates.begin() + static_cast<std::ptrdiff_t>(offset), 8, bytes.begin());
      return fromMbfDouble(bytes);
    };
    // North-west, south-west, south-east, north-east: latitude, longitude.
    EXPECT_THAT((std::vector<double>{mbfAt(16), mbfAt(24), mbfAt(32), mbfAt(40), mbfAt(48),
                                     mbfAt(56), mbfAt(64), mbfAt(72)}),
                ElementsAreArray({41.0, -106.0, 40.0, -106.0, 40.0, -105.0, 41.0, -105.0}));
    EXPECT_EQ(errors.texts(CE_Warning).size(), c.cutFrom.empty() ? 0u : 1u);
    if (!c.cutFrom.empty()) {
      EXPECT_THAT(errors.texts(CE_Warning),
                  ElementsAre("SEGDB: " + c.cutFrom + " is cut to the 16 characters of a title: '" +
                              c.bytes + "'"));
    }
    VSIRmdirRecursive(kDirectory);
  }
}

// Collects the refusals of three creations: a wrong extension, a title with a character that
// cannot be shown, and an index file that is already there.
TEST_F(SegdbCreateTest, CreateRefusesBadNamesTitlesAndExistingDataBases) {
  CollectedErrors errors;
  EXPECT_EQ(create({}, std::string(kDirectory) + "/COAST.SHP"), nullptr);
  EXPECT_EQ(create({"TITLE=5 €"}), nullptr);
  // An index file that is no data base's is not deleted before the create
  // (GDAL's QuietDelete leaves what no driver recognises), and stays.
  std::vector<std::uint8_t> foreign(24);
  // The bytes 1 to 24 are recognisable and not empty, so the file is neither taken for a crash's
  // leftover nor changed without the last check noticing.
  for (std::size_t i = 0; i < foreign.size(); ++i) foreign[i] = static_cast<std::uint8_t>(i + 1);
  test_support::putFile(kIndexPath, foreign);
  EXPECT_EQ(create(), nullptr);
  // A superset match, because the order is of no interest and further errors may be reported
  // beside these three.
  EXPECT_THAT(errors.texts(CE_Failure),
              ::testing::IsSupersetOf(
                  {HasSubstr("COAST.SHP: a segment data base is named by its index file"),
                   HasSubstr("TITLE=5 €: '€' has no code page 437 glyph"),
                   HasSubstr("COAST.NDX exists already")}));
  EXPECT_EQ(fileBytes(kIndexPath), foreign);
}

// A refused test of the name is reported as what it is, not as a data base
// that exists already.
TEST_F(SegdbCreateTest, CreateNamesTheRealReasonOfARefusedName) {
  // Pairs the system's error with the message it must lead to. The text after the colon comes from
  // the system, the part before it from the data base's own list of failures.
  struct RefusalCase {
    int error;
    const char* message;
  };
  for (const RefusalCase& c :
       {RefusalCase{ENAMETOOLONG, "COAST.NDX cannot be created: Bad file name (failure 64): "
                                  "File name too long"},
        RefusalCase{EACCES, "COAST.NDX cannot be created: Path/File access error (failure 75): "
                            "Permission denied"}}) {
    SCOPED_TRACE(c.message);
    // Calls the driver's create directly over the in-memory file layer, which can refuse an open
    // with a chosen errno. It is declared before the dataset because it must outlive it.
    MemoryFileSystem files;
    files.refuseAllOpens("COAST.NDX", c.error);
    CollectedErrors errors;
    EXPECT_EQ(Dataset(SegdbDataset::create("COAST.NDX", nullptr, files)), nullptr);
    EXPECT_THAT(errors.texts(CE_Failure), ElementsAre(HasSubstr(c.message)));
  }
}

// Names that the data base's MS-DOS-era readers cannot open are warned of,
// and written all the same.
TEST_F(SegdbCreateTest, NamesThatOldReadersCannotOpenAreWarnedOf) {
  struct NameCase {
    const char* name;
    bool warned;
  };
  // Just the name before .NDX is judged: the directory is in lower case and causes no warning.
  // COAST_1 has seven characters and passes; COASTLINE has nine and is one too long; one
  // lower-case letter is enough for a warning.
  for (const NameCase& c : {NameCase{"COAST.NDX", false}, NameCase{"COAST_1.NDX", false},
                            NameCase{"coast.ndx", true}, NameCase{"Coast.NDX", true},
                            NameCase{"COASTLINE.NDX", true}}) {
    SCOPED_TRACE(c.name);
    CollectedErrors errors;
    const std::string path = std::string(kDirectory) + "/" + c.name;
    // The temporary dataset closes at the end of this statement, so the data base, an empty one,
    // is finished and its file handles are gone before the directory is removed.
    EXPECT_NE(create({}, path), nullptr);
    const std::vector<std::string> expected = {
        "SEGDB: " + path + " names a data base that MS-DOS-era programs cannot open: they need "
        "a name of at most 8 characters, in upper case, before .NDX"};
    EXPECT_EQ(errors.texts(CE_Warning), c.warned ? expected : std::vector<std::string>{});
    VSIRmdirRecursive(kDirectory);
  }
}

// Coordinates are taken x first (longitude, easting) whatever axis order
// the coordinate system declares (EPSG:4326 and New Zealand's EPSG:2193 put
// latitude and northing first), in the geometry's own system where it has
// one, else in the layer's.
TEST_F(SegdbCreateTest, CoordinatesAreTakenInGisOrderAndTransformed) {
  struct AxisCase {
    const char* label;
    int layerEpsg;     // 0: none
    int geometryEpsg;  // 0: none
    const char* wkt;
    Points expected;
  };
  // Longitude, then latitude. The WKT of the EPSG:2193 cases gives the easting (1748735.5) before
  // the northing (5427916); taken in the declared order, the two would be swapped and the result
  // would be nowhere near these points.
  const Points wellington = {{174.7761995, -41.2865043}, {174.7904091, -41.2672131}};
  // The last case has two systems that disagree: the layer says EPSG:4326, the geometry EPSG:2193,
  // and the geometry's must win. Read as degrees, its metres would come back untransformed.
  const std::vector<AxisCase> cases = {
      {"EPSG:4326 on the layer", 4326, 0, "LINESTRING (-105 40,-104.5 40.5)",
       {{-105, 40}, {-104.5, 40.5}}},
      {"EPSG:4326 on the geometry too", 4326, 4326, "LINESTRING (-105 40,-104.5 40.5)",
       {{-105, 40}, {-104.5, 40.5}}},
      {"EPSG:2193 (northing first)", 2193, 0,
       "LINESTRING (1748735.5 5427916,1749969.6 5430033.3)", wellington},
      {"EPSG:2193 on a geometry of a layer without a system", 0, 2193,
       "LINESTRING (1748735.5 5427916,1749969.6 5430033.3)", wellington},
      {"EPSG:2193 on a geometry of a WGS 84 layer", 4326, 2193,
       "LINESTRING (1748735.5 5427916,1749969.6 5430033.3)", wellington},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Both systems live outside the block below, so they outlast the dataset, layer and feature
    // that may refer to them.
    OGRSpatialReference layerCrs;
    OGRSpatialReference geometryCrs;
    ASSERT_TRUE(c.layerEpsg == 0 || layerCrs.importFromEPSG(c.layerEpsg) == OGRERR_NONE);
    ASSERT_TRUE(c.geometryEpsg == 0 || geometryCrs.importFromEPSG(c.geometryEpsg) == OGRERR_NONE);
    {
      Dataset dataset = create();
      OGRLayer& coast = *layer(*dataset, wkbLineString, {}, c.layerEpsg ? &layerCrs : nullptr);
      OGRFeature feature(coast.GetLayerDefn());
      OGRGeometry* geometry = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &geometry), OGRERR_NONE);
      if (c.geometryEpsg != 0) geometry->assignSpatialReference(&geometryCrs);
      feature.SetGeometryDirectly(geometry);
      ASSERT_EQ(coast.CreateFeature(&feature), OGRERR_NONE);
    }
    const std::vector<Points> segments = pointsOf(readBack());
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_EQ(segments[0].size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // 1e-5 degrees is about a metre on the ground: loose enough for differences between
      // transformations, and far too tight for swapped axes to pass.
      EXPECT_NEAR(segments[0][i].first, c.expected[i].first, 1e-5);
      EXPECT_NEAR(segments[0][i].second, c.expected[i].second, 1e-5);
    }
    VSIRmdirRecursive(kDirectory);
  }
}

TEST_F(SegdbCreateTest, ALowerCaseIndexNameGetsALowerCaseCoordinateFile) {
  const std::string path = std::string(kDirectory) + "/coast.ndx";
  {
    Dataset dataset = create({}, path);
    ASSERT_NE(dataset, nullptr);
    // The list is the caller's to free. It names the index file first, then the coordinate file,
    // here while the dataset is still open.
    char** files = dataset->GetFileList();
    EXPECT_THAT(std::vector<std::string>(files, files + CSLCount(files)),
                ElementsAre(path, std::string(kDirectory) + "/coast.lsf"));
    CSLDestroy(files);
  }
  // Without a layer: an empty data base.
  EXPECT_EQ(fileBytes(path).size(), 20u);
  EXPECT_EQ(fileBytes(std::string(kDirectory) + "/coast.lsf").size(), 80u);
  EXPECT_THAT(readBack(path), IsEmpty());
}

// The provisional header of a data base whose writing failed: 0 segments,
// last record 5.
const std::vector<std::uint8_t> kProvisionalHeader = {0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0,
                                                      0x20, 0x83, 0, 0, 0, 0, 0, 0, 0, 0};

// Features of 1,000 points each: 16,000 bytes of coordinate records, so
// that the buffers reach the files every 66 features.
std::unique_ptr<OGRGeometry> longLine() {
  // A thousand points make a feature large enough to overrun the buffers within a short loop.
  auto line = std::make_unique<OGRLineString>();
  for (int i = 0; i < 1000; ++i) line->addPoint(i * 0.001, 45.0);
  return line;
}

// A creation whose files fail before its first commit leaves no file.
TEST_F(SegdbCreateTest, AFailureBeforeTheFirstCommitLeavesNoFiles) {
  struct FailureCase {
    const char* label;
    std::function<void(MemoryFileSystem&)> inject;
    int featuresWritten;  // before the failure shows
    const char* message;
  };
  // A failure may show later than its cause. The first limit, 480,000 bytes, is passed by feature
  // 31, but the buffers reach the files during feature 66, so 65 succeed. The second allows 2,000
  // bytes where 100 segments and the header take 20 * 101 = 2,020. In the last two cases all 100
  // features are accepted and the close reports the failure.
  const std::vector<FailureCase> cases = {
      {"a full medium mid-way",
       [](MemoryFileSystem& files) { files.limitWrites("COAST.LSF", 16000 * 30); }, 65,
       "writing a segment failed: Disk full (failure 61)"},
      {"the final header refused",
       [](MemoryFileSystem& files) { files.limitWrites("COAST.NDX", 20 * 100); }, 100,
       "the commit failed: Disk full (failure 61)"},
      {"the last synchronisation refused",
       [](MemoryFileSystem& files) { files.refuseSync("COAST.NDX", EIO, 1); }, 100,
       "the commit failed: Device I/O error (failure 57)"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryFileSystem files;
    CollectedErrors errors;
    int written = 0;
    {
      Dataset dataset(SegdbDataset::create("COAST.NDX", nullptr, files));
      ASSERT_NE(dataset, nullptr);
      OGRLayer& coast = *layer(*dataset);
      // Injected after the layer exists, because CreateLayer writes the provisional header: set
      // earlier, the refusal could strike there and test another path.
      c.inject(files);
      for (int i = 1; i <= 100; ++i) {
        OGRFeature feature(coast.GetLayerDefn());
        feature.SetFID(i);
        feature.SetGeometryDirectly(longLine().release());
        if (coast.CreateFeature(&feature) != OGRERR_NONE) break;
        ++written;
      }
    }
    EXPECT_EQ(written, c.featuresWritten);
    EXPECT_FALSE(files.exists("COAST.NDX"));
    EXPECT_FALSE(files.exists("COAST.LSF"));
    EXPECT_THAT(errors.texts(CE_Failure), ::testing::Contains(HasSubstr(c.message)));
    // Giving up must also close both files; a handle left open would keep the lock.
    EXPECT_EQ(files.openHandleCount(), 0u);
  }
}

// What a creation leaves, by what its client did: the data base of what it
// committed, an empty one when it committed nothing and nothing failed, or
// no file at all.
TEST_F(SegdbCreateTest, ACreationLeavesWhatItCommitted) {
  using Steps = std::function<void(GDALDataset&)>;
  // Adds to the one layer and expects success, so the steps have to create the layer first.
  const auto line = [](GDALDataset& dataset, const char* wkt) {
    EXPECT_EQ(add(*dataset.GetLayer(0), wkt), OGRERR_NONE);
  };
  // An ASSERT inside steps returns from that lambda alone; the close and the checks of the files
  // in the loop below still run.
  const struct Case {
    const char* label;
    Steps steps;
    int segments;  // -1: no file left
  } cases[] = {
      {"no layer", [](GDALDataset&) {}, 0},
      {"a point layer refused",
       [](GDALDataset& d) { EXPECT_EQ(layer(d, wkbPoint), nullptr); }, -1},
      {"a table without geometry refused",
       [](GDALDataset& d) { EXPECT_EQ(layer(d, wkbNone), nullptr); }, -1},
      {"a second layer refused",
       [&](GDALDataset& d) {
         // A refused layer leads to removal just when nothing is committed afterwards. Here the
         // close commits the first layer's segment, so the data base stays.
         ASSERT_NE(layer(d), nullptr);
         line(d, "LINESTRING (1 2,3 4)");
         EXPECT_EQ(layer(d, wkbLineString, {}, nullptr, "rivers"), nullptr);
       },
       1},
      {"a layer and no feature", [](GDALDataset& d) { ASSERT_NE(layer(d), nullptr); }, 0},
      {"a transaction committed with no feature (a -where that matches nothing)",
       [](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         ASSERT_NE(layer(d), nullptr);
         EXPECT_EQ(d.CommitTransaction(), OGRERR_NONE);
       },
       0},
      {"a transaction rolled back",
       [&](GDALDataset& d) {
         // Nothing was committed before the rollback, so there is no earlier state to keep and
         // both files go.
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         ASSERT_NE(layer(d), nullptr);
         line(d, "LINESTRING (1 2,3 4)");
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
       },
       -1},
      {"a transaction left open at the close",
       [&](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         ASSERT_NE(layer(d), nullptr);
         line(d, "LINESTRING (1 2,3 4)");
       },
       -1},
      {"features outside a transaction, then one rolled back",
       [&](GDALDataset& d) {
         // The two lines are not committed yet when the transaction starts, but they belong to the
         // counts it returns to, and the close commits them.
         ASSERT_NE(layer(d), nullptr);
         line(d, "LINESTRING (1 2,3 4)");
         line(d, "LINESTRING (5 6,7 8)");
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (9 10,11 12)");
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
       },
       2},
      {"a transaction rolled back, then features outside one",
       [&](GDALDataset& d) {
         // The rollback alone would end with the files removed; the two lines written after it are
         // committed by the close and make the data base count again.
         ASSERT_NE(layer(d), nullptr);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (1 2,3 4)");
         line(d, "LINESTRING (5 6,7 8)");
       },
       2},
      {"a failed run as GDAL 3.10's ogr2ogr ends it: Rollback, FlushCache, Close",
       [&](GDALDataset& d) {
         ASSERT_NE(layer(d), nullptr);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (1 2,3 4)");
         // The flush after the rollback runs outside a transaction and would normally commit. With
         // nothing new written it must not, or a failed run would leave an empty data base that
         // looks like a success.
         EXPECT_EQ(add(*d.GetLayer(0), "POINT (1 2)"), OGRERR_FAILURE);
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
         d.FlushCache(false);
       },
       -1},
      {"a commit, then a failed group: Rollback, FlushCache",
       [&](GDALDataset& d) {
         ASSERT_NE(layer(d), nullptr);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (1 2,3 4)");
         // The same ending as the case before, but behind a commit: rollback and flush must leave
         // that one segment as it was.
         ASSERT_EQ(d.CommitTransaction(), OGRERR_NONE);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (5 6,7 8)");
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
         d.FlushCache(false);
       },
       1},
      {"one committed group, the next rolled back",
       [&](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         ASSERT_NE(layer(d), nullptr);
         line(d, "LINESTRING (1 2,3 4)");
         line(d, "LINESTRING (5 6,7 8)");
         ASSERT_EQ(d.CommitTransaction(), OGRERR_NONE);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (9 10,11 12,13 14)");
         EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
       },
       2},
      {"each feature alone, as -skipfailures does, one refused",
       [&](GDALDataset& d) {
         // Each round commits the feature of the round before and opens a new transaction. The
         // first line is committed in round two, where the point is refused and rolled back; round
         // three commits nothing new, and the second line goes in with the commit after the loop.
         // The layer pointer stays usable throughout.
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         OGRLayer* made = layer(d);
         ASSERT_NE(made, nullptr);
         for (const char* wkt : {"LINESTRING (1 2,3 4)", "POINT (1 2)", "LINESTRING (5 6,7 8)"}) {
           ASSERT_EQ(d.CommitTransaction(), OGRERR_NONE);
           ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
           if (add(*made, wkt) != OGRERR_NONE) {
             EXPECT_EQ(d.RollbackTransaction(), OGRERR_NONE);
             ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
           }
         }
         EXPECT_EQ(d.CommitTransaction(), OGRERR_NONE);
       },
       2},
      {"the layer's own transactions",
       [&](GDALDataset& d) {
         // The layer passes its transactions on to the dataset, so they obey the same rules: the
         // committed line stays and the rolled-back one goes.
         OGRLayer* made = layer(d);
         ASSERT_NE(made, nullptr);
         EXPECT_TRUE(made->TestCapability(OLCTransactions));
         ASSERT_EQ(made->StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (1 2,3 4)");
         ASSERT_EQ(made->CommitTransaction(), OGRERR_NONE);
         ASSERT_EQ(made->StartTransaction(), OGRERR_NONE);
         line(d, "LINESTRING (5 6,7 8)");
         EXPECT_EQ(made->RollbackTransaction(), OGRERR_NONE);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CollectedErrors errors;
    {
      Dataset dataset = create();
      ASSERT_NE(dataset, nullptr);
      EXPECT_TRUE(dataset->TestCapability(ODsCTransactions));
      c.steps(*dataset);
    }
    const std::string coordinates = std::string(kDirectory) + "/COAST.LSF";
    if (c.segments < 0) {
      EXPECT_THAT(fileBytes(kIndexPath), IsEmpty());
      VSIStatBufL status;
      // fileBytes alone cannot tell a missing file from an empty one, so the status calls have to
      // fail as well.
      EXPECT_NE(VSIStatL(kIndexPath.c_str(), &status), 0);
      EXPECT_NE(VSIStatL(coordinates.c_str(), &status), 0);
      // The client's own error is what its user sees: none of the close's.
      EXPECT_THAT(errors.texts(CE_Warning), IsEmpty());
    } else {
      EXPECT_EQ(readBack().size(), static_cast<std::size_t>(c.segments));
      // Cut back behind the last commit: no stale record.
      EXPECT_EQ(fileBytes(kIndexPath).size(), 20u * (c.segments + 1));
    }
    VSIRmdirRecursive(kDirectory);
  }
}

// A creation takes over the empty, unlocked files that a crashed one left,
// and refuses a name that holds data.
TEST_F(SegdbCreateTest, EmptyLeftoversOfACrashAreTakenOver) {
  test_support::putFile(kIndexPath, {});
  test_support::putFile(std::string(kDirectory) + "/COAST.LSF", {});
  {
    // Succeeds because both files are empty and nobody holds their locks; content in either one
    // would make it a refusal.
    Dataset dataset = create();
    ASSERT_NE(dataset, nullptr);
    ASSERT_NE(layer(*dataset), nullptr);
    EXPECT_EQ(add(*dataset->GetLayer(0), "LINESTRING (1 2,3 4)"), OGRERR_NONE);
  }
  EXPECT_EQ(readBack().size(), 1u);
}

// A segment that would take the last coordinate record past 16,777,216 (the
// most a single counts exactly) stops the writing: nothing of it, nor of
// any later segment, is written.
TEST_F(SegdbCreateTest, TheRecordLimitStopsTheWriting) {
  // Works on the write session itself, with a header that only claims to be nearly full, since
  // reaching the limit through the driver would take a coordinate file of 256 MiB.
  MemoryFileSystem files;
  DatabaseHeader header;
  header.segmentCount = 1000.0F;
  header.pointHeaderCount = 5.0F;
  // Leaves room for two more records: the last one is 16,777,214, so two points end exactly at
  // 16,777,216 and three would need 16,777,217, which a single cannot hold.
  header.lastPointRecord = static_cast<float>(kMaxRecordNumber - 2);
  header.title = std::string(16, ' ');
  SegdbWriteSession session(SegdbWriteSession::Start::kAppend, "FULL.NDX", "FULL.LSF",
                            header.title, files, &header);
  const std::vector<GeoPoint> three = {{1, 2}, {3, 4}, {5, 6}};
  CollectedErrors errors;
  EXPECT_TRUE(session.fits(2));
  EXPECT_FALSE(session.fits(3));
  // Asking fits changes nothing, but a write that does not fit ends the session.
  EXPECT_FALSE(session.write(three, 0, 0, 0));
  EXPECT_FALSE(session.writable());
  // Two points would have fitted a moment ago. They are refused because of the earlier failure,
  // with a message of their own, so no later segment can follow a missing one.
  EXPECT_FALSE(session.write(std::span(three).first(2), 0, 0, 0));
  EXPECT_EQ(session.counts().segmentCount, 1000.0F);
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(HasSubstr("would take the data base past 16777216 coordinate records"),
                          HasSubstr("no more segments are written after the failure")));
  // Both writes were turned down before anything reached the file layer.
  EXPECT_FALSE(files.exists("FULL.NDX"));
}

}  // namespace
}  // namespace talvik
