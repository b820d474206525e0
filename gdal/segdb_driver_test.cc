// The SEGDB driver inside this process, over GDAL's in-memory files: what it
// recognises, the layer it gives for generated data bases (compared with an
// independent decoding of their bytes), and what it does with bad files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/format/mbf.h"
#include "gdal/segdb_driver.h"
#include "tests/support/decoded_database.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using test_support::CollectedErrors;
using test_support::DatabaseBytes;
using test_support::generated;
using test_support::fileBytes;
using test_support::putFile;
using test_support::putSingle;
using test_support::Dataset;
using test_support::Feature;

// GDAL's in-memory file system keeps these files inside the process. A test that writes elsewhere
// needs a folder of its own, as the named pipe test has.
constexpr const char* kDirectory = "/vsimem/segdb_test";
const std::string kIndexPath = std::string(kDirectory) + "/GRID1.NDX";
const std::string kCoordinatePath = std::string(kDirectory) + "/GRID1.LSF";

// Each test writes the bytes it needs, opens them through GDAL as a client would, and looks at the
// layer. The two paths are shared by the tests, so a test must leave nothing behind at them.
class SegdbDriverTest : public ::testing::Test {
 protected:
  // The driver manager is global to the process. Registering again does no harm, because
  // registration returns early when a driver of that name is there.
  static void SetUpTestSuite() { registerSegdbDriver(); }
  // Runs after the test body, when the datasets held in its locals have gone out of scope. The
  // whole folder goes, so files with other names that a test put there go too.
  void TearDown() override { VSIRmdirRecursive(kDirectory); }

  static void put(const DatabaseBytes& bytes) {
    putFile(kIndexPath, bytes.index);
    putFile(kCoordinatePath, bytes.coordinates);
  }
  // The driver list names SEGDB alone, so a null result means that this driver did not open the
  // file and no other driver can have taken it. The default flags leave out GDAL_OF_VERBOSE_ERROR:
  // with it GDAL would add a message of its own for an unrecognised file, and the tests that count
  // messages would fail.
  static Dataset open(const std::string& path = kIndexPath, unsigned flags = GDAL_OF_VECTOR) {
    const char* const drivers[] = {"SEGDB", nullptr};
    return Dataset(GDALDataset::Open(path.c_str(), flags, drivers));
  }
  static std::vector<Feature> features(OGRLayer& layer) {
    std::vector<Feature> all;
    // Starts a new pass. Several tests call this more than once on the same layer, and without the
    // reset a second call would go on from the end of the first. A spatial filter set on the layer
    // still applies.
    layer.ResetReading();
    while (OGRFeature* f = layer.GetNextFeature()) all.emplace_back(f);
    return all;
  }
};

// The points of a feature as (latitude, longitude) pairs.
std::vector<test_support::DecodedPoint> pointsOf(const OGRFeature& feature) {
  std::vector<test_support::DecodedPoint> points;
  // REQUIRES a feature with a geometry. A segment without points gives a feature whose
  // GetGeometryRef is null, which must be tested for before coming here.
  const auto* line = feature.GetGeometryRef()->toLineString();
  // The latitude is y and the longitude x, whatever axis order the coordinate system itself
  // defines.
  for (int i = 0; i < line->getNumPoints(); ++i) points.push_back({line->getY(i), line->getX(i)});
  return points;
}

TEST_F(SegdbDriverTest, ExampleDataBaseIsOneLayerOfTwelveLineStringsInWgs84) {
  put(generated({test_support::workedExample()}));
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "SEGDB");
  EXPECT_STREQ(dataset->GetMetadataItem("TITLE"), "GRID1");
  EXPECT_STREQ(dataset->GetMetadataItem("COMPLETE"), "YES");
  ASSERT_EQ(dataset->GetLayerCount(), 1);
  OGRLayer& layer = *dataset->GetLayer(0);
  EXPECT_STREQ(layer.GetName(), "GRID1");
  EXPECT_EQ(layer.GetGeomType(), wkbLineString);

  const OGRSpatialReference* srs = layer.GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4326");
  // EPSG:4326 defines latitude as its first axis. The mapping (2, 1) says that x holds the second
  // axis, longitude, and y the first; without it clients would swap the coordinates.
  EXPECT_THAT(srs->GetDataAxisToSRSAxisMapping(), ElementsAre(2, 1));

  OGRFeatureDefn& fields = *layer.GetLayerDefn();
  std::vector<std::pair<std::string, OGRFieldType>> found;
  for (int i = 0; i < fields.GetFieldCount(); ++i) {
    found.emplace_back(fields.GetFieldDefn(i)->GetNameRef(), fields.GetFieldDefn(i)->GetType());
  }
  // ElementsAre checks the order as well as the names and types, so a field moved or inserted
  // fails here: clients may address fields by their index.
  EXPECT_THAT(found, ElementsAre(std::pair{"segment", OFTInteger}, std::pair{"code", OFTReal},
                                 std::pair{"first_record", OFTInteger},
                                 std::pair{"last_record", OFTInteger},
                                 std::pair{"aux1", OFTReal}, std::pair{"aux2", OFTReal}));

  EXPECT_TRUE(layer.TestCapability(OLCFastFeatureCount));
  EXPECT_TRUE(layer.TestCapability(OLCRandomRead));
  EXPECT_FALSE(layer.TestCapability(OLCSequentialWrite));
  EXPECT_EQ(layer.GetFeatureCount(FALSE), 12);
  EXPECT_FALSE(layer.TestCapability(OLCFastGetExtent));  // the points not yet checked
  OGREnvelope extent;
  // With force TRUE the points themselves are read. Here they lie within the corners that the
  // files give, and from then on the layer calls its extent fast;
  // ExtentTakesInPointsOutsideTheCorners has the other outcome.
  ASSERT_EQ(layer.GetExtent(&extent, TRUE), OGRERR_NONE);
  EXPECT_TRUE(layer.TestCapability(OLCFastGetExtent));
  EXPECT_EQ(extent.MinX, -106.0);
  EXPECT_EQ(extent.MaxX, -105.0);
  EXPECT_EQ(extent.MinY, 40.0);
  EXPECT_EQ(extent.MaxY, 41.0);

  const Feature eighth(layer.GetFeature(8));
  ASSERT_NE(eighth, nullptr);
  EXPECT_EQ(eighth->GetFID(), 8);
  EXPECT_EQ(eighth->GetFieldAsInteger("segment"), 8);
  EXPECT_EQ(eighth->GetFieldAsDouble("code"), 5.0);
  // Both ends of the range belong to the segment: records 29 to 39 are 39 - 29 + 1 = 11 points,
  // the number asserted below.
  EXPECT_EQ(eighth->GetFieldAsInteger("first_record"), 29);
  EXPECT_EQ(eighth->GetFieldAsInteger("last_record"), 39);
  EXPECT_EQ(eighth->GetFieldAsDouble("aux1"), 0.0);
  const auto points = pointsOf(*eighth);
  ASSERT_THAT(points, SizeIs(11));
  EXPECT_EQ(points[0].longitude, -105.5);
  // In seconds of arc, 105 degrees are 378000 and 27 minutes 1620, together 379620. The comparison
  // is exact: the value read must be the very double that this division gives.
  EXPECT_EQ(points[1].longitude, -379620 / 3600.0);  // 105 27 W
  EXPECT_EQ(points[10].longitude, -105.0);
  EXPECT_EQ(points[10].latitude, 40.0);
}

TEST_F(SegdbDriverTest, GetFeatureLeavesTheStreamWhereItWas) {
  put(generated({test_support::workedExample()}));
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  layer.ResetReading();
  // The temporary frees the feature at once; what counts is that the stream has moved past
  // features 1 and 2.
  Feature(layer.GetNextFeature());
  Feature(layer.GetNextFeature());
  // A random read of the last feature between two steps of the stream. If it shared the stream's
  // position, the next feature would not be 3.
  EXPECT_EQ(Feature(layer.GetFeature(12))->GetFID(), 12);
  EXPECT_EQ(Feature(layer.GetNextFeature())->GetFID(), 3);
  CollectedErrors errors;
  // Identifiers run from 1 to 12, so 0 and 13 lie just outside. Asking for one gives null without
  // a message, unlike asking for a segment that exists and cannot be read.
  EXPECT_EQ(layer.GetFeature(0), nullptr);
  EXPECT_EQ(layer.GetFeature(13), nullptr);
  EXPECT_THAT(errors.messages(), IsEmpty());
}

// Every data base of the table, a stale tail behind a smaller grid included:
// one feature per index entry, FID and fields from the entry, the points from
// the coordinate records, decoded independently of the reader.
TEST_F(SegdbDriverTest, FeaturesAreTheEntriesAndPointRecordsOfEveryGrid) {
  for (const auto& [label, bytes] : test_support::sampleDatabases()) {
    SCOPED_TRACE(label);
    // Overwrites both files of the previous round, whose dataset was closed at the end of its loop
    // body.
    put(bytes);
    const test_support::DecodedDatabase decoded = test_support::decodeDatabase(bytes.index, bytes.coordinates);
    // Collecting starts before the open, so a warning about the header fails the test as much as
    // one given while features are read.
    CollectedErrors errors;
    const Dataset dataset = open();
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    const auto all = features(layer);
    // An ASSERT, because the loop below indexes decoded.entries by the position of the feature and
    // would run past its end if the layer gave too many.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(decoded.segmentCount));
    EXPECT_EQ(layer.GetFeatureCount(TRUE), static_cast<GIntBig>(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
      const OGRFeature& f = *all[i];
      const test_support::DecodedEntry& entry = decoded.entries[i];
      ASSERT_EQ(f.GetFID(), static_cast<GIntBig>(i + 1));
      EXPECT_EQ(f.GetFieldAsInteger("segment"), static_cast<int>(i + 1));
      EXPECT_EQ(f.GetFieldAsDouble("code"), entry.segmentCode);
      EXPECT_EQ(f.GetFieldAsInteger("first_record"), entry.firstPointRecord);
      EXPECT_EQ(f.GetFieldAsInteger("last_record"), entry.lastPointRecord);
      EXPECT_EQ(f.GetFieldAsDouble("aux1"), entry.auxValue1);
      EXPECT_EQ(f.GetFieldAsDouble("aux2"), entry.auxValue2);
      const auto points = pointsOf(f);
      ASSERT_EQ(points.size(), static_cast<std::size_t>(entry.lastPointRecord - entry.firstPointRecord + 1));
      for (std::size_t p = 0; p < points.size(); ++p) {
        // Point records are numbered from 1, and the decoded records start with record 2, behind
        // the title record. A segment whose first point record is 6 thus begins at index 6 + 0 - 2
        // = 4.
        const auto& record = decoded.records[static_cast<std::size_t>(entry.firstPointRecord) + p - 2];
        // Exact equality: the reader and the independent decoding must turn the same stored bytes
        // into the same double, so a tolerance would hide a decoding fault.
        ASSERT_EQ(points[p].latitude, record.latitude) << "segment " << i + 1 << " point " << p;
        ASSERT_EQ(points[p].longitude, record.longitude) << "segment " << i + 1 << " point " << p;
      }
    }
    EXPECT_STREQ(dataset->GetMetadataItem("COMPLETE"), "YES");
    EXPECT_THAT(errors.messages(), IsEmpty());
  }
}

// The first block of a dBase III index file (NAMES.NDX, key NAME): another
// format that uses the extension.
std::vector<std::uint8_t> dBaseIndex() {
  std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 10, 0, 42, 0,
                                     0, 0, 20, 0, 0, 0, 0, 0, 'N', 'A', 'M', 'E'};
  // The added bytes are zeros. The block is far longer than the 20 bytes of an index header, so it
  // has to be refused for its content and not for its length.
  bytes.resize(512);
  return bytes;
}

// One file name and content, with two separate expectations: identification looks at the name and
// the first bytes of the index file, while the open also needs the coordinate file. A case can
// therefore be recognised and still not open.
struct IdentifyCase {
  std::string label;
  std::string indexName;
  std::string coordinateName;  // empty: no coordinate file
  std::vector<std::uint8_t> index;
  bool recognised;
  bool opens;
};

TEST_F(SegdbDriverTest, RecognisesIndexFilesAndNothingElse) {
  const DatabaseBytes good = generated({test_support::workedExample()});
  std::vector<std::uint8_t> fourHeaderRecords = good.index;
  MbfSingle four{};
  ASSERT_TRUE(toMbfSingle(4.0F, four).ok());
  // The header's second single, at bytes 4 to 7, is pointHeaderCount. The rest of the file stays
  // valid, so the number 4 in place of 5 is the sole reason to refuse it.
  std::copy(four.begin(), four.end(), fourHeaderRecords.begin() + 4);
  // One byte less than the 20-byte header record, and below it exactly one record: the two sides
  // of the length limit. The 20-byte file opens although its header counts 12 segments that are
  // not there, since missing entries are not a reason to refuse the open.
  const std::vector<std::uint8_t> short19(good.index.begin(), good.index.begin() + 19);
  const std::vector<std::uint8_t> header20(good.index.begin(), good.index.begin() + 20);

  const IdentifyCase cases[] = {
      {"a dBase index file", "NAMES.NDX", "", dBaseIndex(), false, false},
      {"upper case", "GRID1.NDX", "GRID1.LSF", good.index, true, true},
      {"lower case", "grid1.ndx", "grid1.lsf", good.index, true, true},
      {"mixed case", "Grid1.Ndx", "Grid1.LSF", good.index, true, true},
      {"lower index, upper coordinates", "grid1.ndx", "grid1.LSF", good.index, true, true},
      {"header record only", "GRID1.NDX", "GRID1.LSF", header20, true, true},
      {"no coordinate file", "GRID1.NDX", "", good.index, true, false},
      {"coordinate file of another base", "GRID1.NDX", "GRID2.LSF", good.index, true, false},
      {"other extension", "GRID1.IDX", "GRID1.LSF", good.index, false, false},
      {"pointHeaderCount 4", "GRID1.NDX", "GRID1.LSF", fourHeaderRecords, false, false},
      {"shorter than a record", "GRID1.NDX", "GRID1.LSF", short19, false, false},
      {"empty", "GRID1.NDX", "GRID1.LSF", {}, false, false},
  };
  for (const IdentifyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string index = std::string(kDirectory) + "/" + c.indexName;
    putFile(index, c.index);
    if (!c.coordinateName.empty()) putFile(std::string(kDirectory) + "/" + c.coordinateName, good.coordinates);
    CollectedErrors errors;
    // Must come after putFile: the constructor reads the first bytes of the file, and
    // identification works on those.
    GDALOpenInfo info(index.c_str(), GA_ReadOnly);
    EXPECT_EQ(identifySegdb(&info), c.recognised ? TRUE : FALSE);
    // GDAL asks its drivers about files of many kinds, so a driver that raised errors for files
    // that are not its own would disturb clients of other formats.
    EXPECT_THAT(errors.texts(CE_Failure), IsEmpty());
    EXPECT_EQ(open(index) != nullptr, c.opens);
    // Without this the coordinate file of one case would still be there for the next, and the case
    // without a coordinate file would open.
    VSIRmdirRecursive(kDirectory);
  }
}

// An index file whose coordinate file cannot be opened is claimed and
// refused with one error naming both files; another format's file named .ndx
// is left alone, without a word.
TEST_F(SegdbDriverTest, RefusesAnIndexFileWhoseCoordinateFileCannotBeOpenedNamingIt) {
  const DatabaseBytes good = generated({test_support::workedExample()});
  const std::string dir = kDirectory;
  // `besides` puts what the case needs next to the index file, and `errors` holds the beginnings
  // of the expected messages; an empty list means that nothing may be said.
  struct Case {
    const char* label;
    std::string index;
    std::vector<std::uint8_t> indexBytes;
    std::function<void()> besides;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"missing", dir + "/GRID1.NDX", good.index, [] {},
       {dir + "/GRID1.NDX: its coordinate file " + dir +
        "/GRID1.LSF cannot be opened: No such file or directory"}},
      {"missing, lower case", dir + "/grid1.ndx", good.index, [] {},
       {dir + "/grid1.ndx: its coordinate file " + dir +
        "/grid1.lsf cannot be opened: No such file or directory"}},
      {"a folder", dir + "/GRID1.NDX", good.index,
       [&] { VSIMkdir((dir + "/GRID1.LSF").c_str(), 0755); },
       {dir + "/GRID1.NDX: its coordinate file " + dir + "/GRID1.LSF cannot be opened: "}},
      {"a dBase index", dir + "/NAMES.NDX", dBaseIndex(), [] {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    putFile(c.index, c.indexBytes);
    c.besides();
    CollectedErrors errors;
    EXPECT_EQ(open(c.index), nullptr);
    // The number must match before the loop reads messages by index. It also fails the test when a
    // refusal is told twice.
    ASSERT_THAT(errors.messages(), SizeIs(c.errors.size()));
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(errors.messages()[i].type, CE_Failure);
      // Compared by beginning, because the folder case leaves the system's reason at the end of
      // the message open, while the missing files spell theirs out.
      EXPECT_THAT(errors.messages()[i].text, ::testing::StartsWith(c.errors[i]));
    }
    VSIRmdirRecursive(kDirectory);
  }
}

TEST_F(SegdbDriverTest, OpensThroughZipArchives) {
  const DatabaseBytes bytes = generated({test_support::workedExample()});
  const std::string zip = std::string(kDirectory) + "/grid.zip";
  {
    // The archive is written in a block of its own and closed there, before the dataset below
    // reads it.
    void* archive = CPLCreateZip(zip.c_str(), nullptr);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : {std::pair{"GRID1.NDX", &bytes.index}, std::pair{"GRID1.LSF", &bytes.coordinates}}) {
      ASSERT_EQ(CPLCreateFileInZip(archive, name, nullptr), CE_None);
      ASSERT_EQ(CPLWriteFileInZip(archive, data->data(), static_cast<int>(data->size())), CE_None);
      CPLCloseFileInZip(archive);
    }
    // Closing writes the archive's central directory, the list by which a reader finds the files.
    // Before this call the archive cannot be opened.
    CPLCloseZip(archive);
  }
  // The archive's path begins with a slash itself, so the name reads
  // /vsizip//vsimem/segdb_test/grid.zip/GRID1.NDX. The coordinate file has to be found inside the
  // archive too, beside the index file.
  const Dataset dataset = open("/vsizip/" + zip + "/GRID1.NDX");
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(features(*dataset->GetLayer(0)).size(), 12U);
}

// Only regular files are read: a named pipe in place of the coordinate file
// is refused by its type, naming it, before any open could wait for a writer.
TEST_F(SegdbDriverTest, RefusesANamedPipeAsCoordinateFile) {
  // A real folder on disk, since a named pipe is an object of the operating system and cannot be
  // made in GDAL's in-memory files.
  const test_support::TempDir temporary;
  const std::string& folder = temporary.path();
  const DatabaseBytes good = generated({test_support::workedExample()});
  putFile(folder + "/GRID1.NDX", good.index);
  // Nothing ever opens this pipe for writing. A driver that opened it for reading in the ordinary
  // way would wait here without end, so a fault shows as a hanging test.
  ASSERT_EQ(::mkfifo((folder + "/GRID1.LSF").c_str(), 0600), 0);
  {
    CollectedErrors errors;
    EXPECT_EQ(open(folder + "/GRID1.NDX"), nullptr);
    EXPECT_THAT(errors.texts(CE_Failure),
                ElementsAre(AllOf(HasSubstr("GRID1.LSF"), HasSubstr("No such device or address"))));
  }
}

// Opening for update reads as a read-only open does and writes nothing
// (appending: segdb_replace_test.cc and the power cut test).
TEST_F(SegdbDriverTest, UpdateAccessChangesNothingByItself) {
  const DatabaseBytes bytes = generated({test_support::workedExample()});
  put(bytes);
  CollectedErrors errors;
  {
    // The block closes the dataset before the bytes are compared, so whatever the close might
    // write is covered as well.
    const Dataset dataset = open(kIndexPath, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    ASSERT_NE(dataset, nullptr);
    EXPECT_EQ(dataset->GetLayer(0)->GetFeatureCount(TRUE), 12);
  }
  EXPECT_THAT(errors.messages(), IsEmpty());
  EXPECT_EQ(fileBytes(kIndexPath), bytes.index);
  EXPECT_EQ(fileBytes(kCoordinatePath), bytes.coordinates);
}

// Reads through a dataset open for update see what an append has made
// final: before the commit the data base as it was, after FlushCache the new
// header's count, features, extent and spatial index; a second round too.
TEST_F(SegdbDriverTest, ReadsAfterAnAppendSeeTheDataBaseAsLastMadeFinal) {
  put(generated({test_support::workedExample()}));
  CollectedErrors errors;
  const Dataset dataset = open(kIndexPath, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  OGREnvelope old;
  // Kept as the yardstick for the rest of the test: the new lines are placed relative to it, and
  // the extent after the commit is compared with it.
  ASSERT_EQ(layer.GetExtent(&old, TRUE), OGRERR_NONE);
  // The spatial index is built from the data base as opened.
  layer.SetSpatialFilterRect(old.MinX, old.MinY, old.MaxX, old.MaxY);
  ASSERT_THAT(features(layer), SizeIs(12));

  // Lines north-east of everything there is, each in a box of its own.
  const auto append = [&](double offset) {
    // Each call adds one line from (offset, offset) to (offset + 0.5, offset + 0.25) beyond the
    // old upper right corner. Offsets a whole unit apart keep the lines' boxes from touching.
    OGRFeature feature(layer.GetLayerDefn());
    auto line = std::make_unique<OGRLineString>();
    line->addPoint(old.MaxX + offset, old.MaxY + offset);
    line->addPoint(old.MaxX + offset + 0.5, old.MaxY + offset + 0.25);
    // The feature takes ownership of the line, hence the release; deleting it here too would free
    // it twice.
    feature.SetGeometryDirectly(line.release());
    EXPECT_EQ(layer.CreateFeature(&feature), OGRERR_NONE);
    // CreateFeature sets the identifier on the feature passed in, so the number is known before
    // the commit that makes the feature readable.
    return feature.GetFID();
  };
  const auto withinBoxOf = [&](double offset) {
    // The box is 0.1 wider than the line on the left and below, and reaches 0.1 and 0.05 past its
    // far end. For offset 1.0 it spans 0.9 to 1.6 in x, clear of the line at 2.0, so a hit can
    // come from one line alone.
    layer.SetSpatialFilterRect(old.MaxX + offset - 0.1, old.MaxY + offset - 0.1,
                               old.MaxX + offset + 0.6, old.MaxY + offset + 0.3);
    std::vector<GIntBig> fids;
    for (const Feature& f : features(layer)) fids.push_back(f->GetFID());
    // Removes the filter again; left in place, it would also narrow the counts and passes that
    // follow.
    layer.SetSpatialFilter(nullptr);
    return fids;
  };
  // Identifiers continue behind the 12 existing features, and keep counting while the first
  // addition is still uncommitted.
  EXPECT_EQ(append(1.0), 13);
  EXPECT_EQ(append(2.0), 14);
  // Not final yet: the data base as opened.
  layer.SetSpatialFilter(nullptr);
  EXPECT_EQ(layer.GetFeatureCount(TRUE), 12);
  EXPECT_EQ(Feature(layer.GetFeature(13)), nullptr);
  // Searches through the filter must not find uncommitted lines either: count, random read and
  // filtered read have to agree on the state they show.
  EXPECT_THAT(withinBoxOf(1.0), IsEmpty());

  // Called outside a transaction, this is a commit. Its result is not tested because GDAL versions
  // before 3.7 return nothing.
  dataset->FlushCache();
  EXPECT_EQ(layer.GetFeatureCount(TRUE), 14);
  const Feature added(layer.GetFeature(13));
  ASSERT_NE(added, nullptr);
  // Stored as singles.
  constexpr double kSingle = 1e-4;
  const std::vector<test_support::DecodedPoint> points = pointsOf(*added);
  ASSERT_THAT(points, SizeIs(2));
  EXPECT_NEAR(points[0].latitude, old.MaxY + 1.0, kSingle);
  EXPECT_NEAR(points[0].longitude, old.MaxX + 1.0, kSingle);
  EXPECT_NEAR(points[1].latitude, old.MaxY + 1.25, kSingle);
  EXPECT_NEAR(points[1].longitude, old.MaxX + 1.5, kSingle);
  // The spatial index was built before the append, so this finds feature 13 only if the commit
  // made the layer bring its index up to date.
  EXPECT_THAT(withinBoxOf(1.0), ElementsAre(13));
  EXPECT_THAT(withinBoxOf(2.0), ElementsAre(14));
  // Unforced and forced, the extent must be the same after the commit. An answer kept from before
  // the append would still have the old maximum.
  for (const int force : {FALSE, TRUE}) {
    OGREnvelope now;
    ASSERT_EQ(layer.GetExtent(&now, force), OGRERR_NONE);
    EXPECT_EQ(now.MinX, old.MinX);
    EXPECT_EQ(now.MinY, old.MinY);
    // The farthest point is the end of the line at offset 2.0: 2.0 + 0.5 = 2.5 in x and 2.0 + 0.25
    // = 2.25 in y. The minimum is compared exactly, since no new point lies on that side.
    EXPECT_NEAR(now.MaxX, old.MaxX + 2.5, kSingle);
    EXPECT_NEAR(now.MaxY, old.MaxY + 2.25, kSingle);
  }
  EXPECT_THAT(features(layer), SizeIs(14));

  // A second round after the commit.
  EXPECT_EQ(append(3.0), 15);
  // The layer's own way to commit, in place of the dataset's FlushCache. Both have to make the new
  // feature readable.
  EXPECT_EQ(layer.SyncToDisk(), OGRERR_NONE);
  EXPECT_EQ(layer.GetFeatureCount(TRUE), 15);
  EXPECT_THAT(withinBoxOf(3.0), ElementsAre(15));
  EXPECT_THAT(errors.messages(), IsEmpty());

  // What another reader finds.
  const Dataset again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetLayer(0)->GetFeatureCount(TRUE), 15);
  EXPECT_STREQ(again->GetMetadataItem("COMPLETE"), "YES");
}

// Opened for update, the one layer answers to any layer name (ogr2ogr
// -update -append from a layer named otherwise, with or without -nln): what
// is appended through it is read through it once FlushCache has made it
// final. A new layer beside it is refused; read-only, names are GDAL's.
TEST_F(SegdbDriverTest, AnyLayerNameFindsTheOneLayerOfAnUpdateDataset) {
  put(generated({test_support::workedExample()}));
  CollectedErrors errors;
  const Dataset dataset = open(kIndexPath, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
  ASSERT_NE(dataset, nullptr);
  OGRLayer& own = *dataset->GetLayer(0);
  // The layer is called GRID1. The same pointer must come back for a foreign name, so that work
  // done through either handle is one layer's work.
  ASSERT_EQ(dataset->GetLayerByName("coast"), &own);
  // The two capabilities go by whether the dataset has a layer: with one present it can be
  // deleted, and a new one cannot be created until it is.
  EXPECT_FALSE(dataset->TestCapability(ODsCCreateLayer));
  EXPECT_TRUE(dataset->TestCapability(ODsCDeleteLayer));
  OGRFeature feature(own.GetLayerDefn());
  auto line = std::make_unique<OGRLineString>();
  line->addPoint(10.0, 50.0);
  line->addPoint(10.5, 50.5);
  feature.SetGeometryDirectly(line.release());
  ASSERT_EQ(dataset->GetLayerByName("coast")->CreateFeature(&feature), OGRERR_NONE);
  // Written through the handle found by the foreign name and looked for through the other one:
  // still invisible, because nothing has been committed.
  EXPECT_EQ(Feature(own.GetFeature(13)), nullptr);
  dataset->FlushCache();
  EXPECT_EQ(own.GetFeatureCount(TRUE), 13);
  const Feature added(own.GetFeature(13));
  ASSERT_NE(added, nullptr);
  EXPECT_NEAR(pointsOf(*added).back().latitude, 50.5, 1e-4);
  EXPECT_THAT(errors.messages(), IsEmpty());

  // Refused whatever the new name is. The message has to name the two ways out, appending and
  // overwriting, for the user of ogr2ogr sees little else.
  EXPECT_EQ(dataset->CreateLayer("coast", nullptr, wkbLineString), nullptr);
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(AllOf(HasSubstr("holds one layer, and has it already"),
                                HasSubstr("-update -append"), HasSubstr("-overwrite"))));
  const Dataset readOnly = open();
  ASSERT_NE(readOnly, nullptr);
  // Without update access the foreign name finds nothing, so a client cannot mistake this layer
  // for another. The lower-case name below still finds GRID1, as GDAL's lookup ignores case.
  EXPECT_EQ(readOnly->GetLayerByName("coast"), nullptr);
  EXPECT_NE(readOnly->GetLayerByName("grid1"), nullptr);
}

// A bad data base: what opening and reading it gives.
struct BadCase {
  std::string label;
  std::function<void(DatabaseBytes&)> edit;
  bool opens;
  std::size_t features;     // when it opens
  const char* complete;     // COMPLETE, when it opens
  std::vector<std::string> messages;  // each found in one error or warning, in order
};

TEST_F(SegdbDriverTest, BadDataBasesGiveErrorsOrTheReadableFeaturesAndWarnings) {
  const std::string ndx = kIndexPath, lsf = kCoordinatePath;
  // The entry of segment k is index record k + 1 and starts at byte 20 * k: 20 * 2 is the first
  // point record of segment 2 (record 3), 20 * 8 + 4 the last of segment 8 (record 9). An index
  // cut to 20 * 7 + 9 = 149 bytes keeps the header and 6 whole entries, hence 6 features.
  // Coordinates cut to 50 records lose segments 10, 11 and 12, whose points run past them.
  const BadCase cases[] = {
      {"index cut inside entry 7", [](DatabaseBytes& b) { b.index.resize(20 * 7 + 9); }, true, 6,
       "NO",
       {ndx + ": 149 bytes are not a whole number of 20-byte records",
        ndx + ": 7 records are too few for the header's 12 segments"}},
      {"coordinate file cut inside record 51",
       [](DatabaseBytes& b) { b.coordinates.resize(16 * 50 + 3); }, true, 9, "NO",
       {lsf + ": 803 bytes are not a whole number of 16-byte records",
        lsf + ": 50 records are too few for the header's last point record 83",
        ndx + " record 11: point records 51 to 61 run past the end of " + lsf + " (50 records)",
        ndx + " record 12", ndx + " record 13"}},
      {"first point record 4.5", [](DatabaseBytes& b) { putSingle(b.index, 20 * 2, 4.5F); }, true,
       11, "YES", {ndx + " record 3: first point record 4.5 is not a whole number; the segment is left out"}},
      {"reversed range", [](DatabaseBytes& b) { putSingle(b.index, 20 * 8 + 4, 10.0F); }, true, 11,
       "YES", {ndx + " record 9: point records 29 to 10 are reversed"}},
      {"provisional header in front of the records",
       [](DatabaseBytes& b) {
         // Together with the next line this makes the header of a data base without points: no
         // segments, and record 5, the last of the five header records, as the last one. The 12
         // entries behind it contradict that, which costs COMPLETE but not the open.
         putSingle(b.index, 0, 0.0F);
         putSingle(b.index, 8, 5.0F);
       },
       true, 0, "NO",
       {ndx + " record 1: provisional header (0 segments, last point record 5) in front of "
              "further records"}},
      {"segment count 4.5", [](DatabaseBytes& b) { putSingle(b.index, 0, 4.5F); }, false, 0, "",
       {ndx + " record 1: segment count 4.5 is not a whole number"}},
      {"negative segment count", [](DatabaseBytes& b) { putSingle(b.index, 0, -12.0F); }, false, 0,
       "", {ndx + " record 1: segment count -12 is negative"}},
      {"segment count 2^24 + 2", [](DatabaseBytes& b) { putSingle(b.index, 0, 16'777'218.0F); },
       false, 0, "",
       {ndx + " record 1: segment count 16777218 is beyond 16777216, the last whole number a "
              "single holds exactly"}},
      {"last point record 83.5", [](DatabaseBytes& b) { putSingle(b.index, 8, 83.5F); }, true, 12,
       "NO", {ndx + " record 1: last point record 83.5 is not a whole number"}},
      {"0 segments before the points of 12", [](DatabaseBytes& b) { putSingle(b.index, 0, 0.0F); },
       true, 0, "NO",
       {ndx + " record 1: records 6 to 83 behind the last segment belong to no segment"}},
      {"coordinate file of three records", [](DatabaseBytes& b) { b.coordinates.resize(48); },
       false, 0, "", {lsf + ": the file is 48 bytes long, shorter than its five header records"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new copy for each case, so that the damage of one does not carry over into the next.
    DatabaseBytes bytes = generated({test_support::workedExample()});
    c.edit(bytes);
    put(bytes);
    CollectedErrors errors;
    const Dataset dataset = open();
    // An ASSERT ends the whole test at the first case that opens or fails against expectation, so
    // later cases are not tried then.
    ASSERT_EQ(dataset != nullptr, c.opens);
    if (dataset != nullptr) {
      // COMPLETE judges the header against the files and not the single entries: a segment with an
      // unusable record number is left out of the features while COMPLETE stays YES.
      EXPECT_STREQ(dataset->GetMetadataItem("COMPLETE"), c.complete);
      EXPECT_EQ(features(*dataset->GetLayer(0)).size(), c.features);
    }
    std::vector<std::string> texts;
    for (const test_support::GdalMessage& m : errors.messages()) texts.push_back(m.text);
    // Equal numbers are needed before messages are paired by index. An extra message fails the
    // case, and the texts are printed to show which one it was.
    ASSERT_EQ(texts.size(), c.messages.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_THAT(texts[i], HasSubstr(c.messages[i]));
  }
}

TEST_F(SegdbDriverTest, GetFeatureOfAnUnreadableSegmentIsAnError) {
  DatabaseBytes bytes = generated({test_support::workedExample()});
  // Byte 40 is the start of index record 3, the entry of segment 2, so the feature asked for below
  // is number 2.
  putSingle(bytes.index, 20 * 2, 4.5F);
  put(bytes);
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  CollectedErrors errors;
  EXPECT_EQ(dataset->GetLayer(0)->GetFeature(2), nullptr);
  // A client that asks for this very feature gets an error. A pass over the layer gives a warning
  // for the same fault and goes on, and its text adds that the segment is left out.
  EXPECT_THAT(errors.texts(CE_Failure),
              ElementsAre(kIndexPath + " record 3: first point record 4.5 is not a whole number"));
}

// Segment 2 (records 8 and 9) cut to one point, segment 3 (10 and 11) to
// none: as talvik-db export writes them (line_form.h), through the stream
// and GetFeature alike.
TEST_F(SegdbDriverTest, ASegmentOfOnePointIsThatPointTwiceAndOneOfNoneHasNoGeometry) {
  DatabaseBytes bytes = generated({test_support::workedExample()});
  // First and last point record are now both 8: 8 - 8 + 1 = 1 point.
  putSingle(bytes.index, 20 * 2 + 4, 8.0F);
  // The range is now 10 to 9, which is 9 - 10 + 1 = 0 points. A last record exactly one below the
  // first means an empty segment; a larger step back, such as 29 to 10, is a reversed range and an
  // error.
  putSingle(bytes.index, 20 * 3 + 4, 9.0F);
  put(bytes);
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  const std::string warning = kIndexPath +
                              " record 4: segment 3 holds no point (point records 10 to 9); the "
                              "feature has no geometry";
  // Both ways of reading must give the same geometry and the same single warning. The collector is
  // new in each round, so a warning given in the first cannot stand in for one missing in the
  // second.
  for (const bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "stream" : "GetFeature");
    CollectedErrors errors;
    std::vector<Feature> all;
    if (streamed) {
      all = features(layer);
    } else {
      for (GIntBig fid = 1; fid <= 12; ++fid) all.emplace_back(layer.GetFeature(fid));
    }
    ASSERT_EQ(all.size(), 12U);
    const auto* line = all[1]->GetGeometryRef()->toLineString();
    ASSERT_EQ(line->getNumPoints(), 2);
    // The one point is stored as both ends, because a line string needs two points to be a line.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(std::pair(line->getX(i), line->getY(i)), std::pair(-106.0, 40.5));
    EXPECT_EQ(all[2]->GetGeometryRef(), nullptr);
    // The fields come from the index entry, so they are there although the geometry is not.
    EXPECT_EQ(all[2]->GetFieldAsInteger("last_record"), 9);
    // The neighbour is untouched: shortening a segment does not move the points of those behind
    // it, since each entry names its own records.
    EXPECT_EQ(pointsOf(*all[3]).size(), 2U);
    EXPECT_THAT(errors.texts(CE_Warning), ElementsAre(warning));
  }
}

// A zip archive of a few hundred kilobytes whose coordinate file unpacks to
// 2^24 + 16 records: an entry naming records beyond 2^24 is an error of its
// feature alone, whatever the file holds; the one beside it that names
// 100,000 records gives them all.
TEST_F(SegdbDriverTest, EntriesBeyondTwoToTheTwentyFourInAZipAreErrorsOfTheirFeatureAlone) {
  // 16777232 records of 16 bytes, a little over 256 MiB once unpacked.
  constexpr std::uint64_t kRecords = (std::uint64_t{1} << 24) + 16;
  // The header and three entries, 20 bytes each.
  test_support::Bytes entriesFile(20 * 4, 0);
  putSingle(entriesFile, 0, 3);
  putSingle(entriesFile, 4, 5);
  // The header itself stays at the limit of 2^24, the largest value allowed for it, so the open
  // succeeds and the entries alone are at fault.
  putSingle(entriesFile, 8, 16'777'216.0F);
  // First and last point record of each segment. The first ends at 2^24 + 2, the next number after
  // 2^24 that a single can hold, and that record does exist in the file: it is refused for its
  // number, not for lying behind the end. The second ends at 2^32, which no longer fits 32 bits.
  // The third spans 100005 - 6 + 1 = 100000 records.
  const float entries[3][2] = {{6, 16'777'218.0F}, {6, 4'294'967'296.0F}, {6, 100'005}};
  for (std::size_t k = 0; k < 3; ++k) {
    // k + 1 steps over the header record at the front.
    putSingle(entriesFile, 20 * (k + 1), entries[k][0]);
    putSingle(entriesFile, 20 * (k + 1) + 4, entries[k][1]);
  }
  const std::string zip = std::string(kDirectory) + "/bomb.zip";
  {
    void* archive = CPLCreateZip(zip.c_str(), nullptr);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(CPLCreateFileInZip(archive, "BOMB.NDX", nullptr), CE_None);
    ASSERT_EQ(CPLWriteFileInZip(archive, entriesFile.data(), static_cast<int>(entriesFile.size())), CE_None);
    CPLCloseFileInZip(archive);
    ASSERT_EQ(CPLCreateFileInZip(archive, "BOMB.LSF", nullptr), CE_None);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    // Written piece by piece, so the test holds 1 MiB at a time. After 256 full pieces 256 bytes
    // remain, and the min makes the last write that short; a full piece would give the file more
    // records than intended.
    for (std::uint64_t written = 0; written < kRecords * 16; written += zeros.size()) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(zeros.size(), kRecords * 16 - written));
      ASSERT_EQ(CPLWriteFileInZip(archive, zeros.data(), n), CE_None);
    }
    CPLCloseFileInZip(archive);
    CPLCloseZip(archive);
  }
  const std::string ndx = "/vsizip/" + zip + "/BOMB.NDX";
  const Dataset dataset = open(ndx);
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  CollectedErrors errors;
  const auto all = features(layer);
  ASSERT_EQ(all.size(), 1U);
  // The feature keeps the number of its entry. The two left out before it do not shift the count,
  // so an identifier means the same whatever else can be read.
  EXPECT_EQ(all[0]->GetFID(), 3);
  EXPECT_EQ(all[0]->GetGeometryRef()->toLineString()->getNumPoints(), 100'000);
  const std::string beyond = " is beyond 16777216, the last whole number a single holds exactly";
  EXPECT_THAT(errors.texts(CE_Warning),
              ElementsAre(ndx + " record 2: last point record 16777218" + beyond +
                              "; the segment is left out",
                          ndx + " record 3: last point record 4294967296" + beyond +
                              "; the segment is left out"));
  EXPECT_EQ(Feature(layer.GetFeature(1)), nullptr);
  // Texts are picked by severity, so the warnings of the pass above do not show up here, although
  // the same collector holds both.
  EXPECT_THAT(errors.texts(CE_Failure), ElementsAre(ndx + " record 2: last point record 16777218" + beyond));
}

TEST_F(SegdbDriverTest, GarbageGivesAtMostElevenWarningsAPassAndNoCrash) {
  // Entries whose record numbers are random: most segments cannot be read.
  DatabaseBytes bytes = generated({test_support::workedExample()});
  // The header and 400 entries. The file grows, and the loop below overwrites everything behind
  // the header, including the 12 real entries.
  bytes.index.resize(20 * 401);
  // A fixed start value makes the garbage the same on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (std::size_t i = 20; i < bytes.index.size(); ++i) {
    state = state * 1103515245U + 12345U;
    // Takes bits 16 to 23 of the state: the low bits of this kind of generator repeat after short
    // periods and would give a regular pattern.
    bytes.index[i] = static_cast<std::uint8_t>(state >> 16);
  }
  // The count in the header matches the 400 entries, so the faults come from the entries and the
  // open is not refused.
  putSingle(bytes.index, 0, 400.0F);
  put(bytes);
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  // The second pass shows that the limit on warnings starts afresh with each pass and that its
  // closing summary comes again.
  for (int pass = 0; pass < 2; ++pass) {
    CollectedErrors errors;
    const auto all = features(*dataset->GetLayer(0));
    EXPECT_LE(errors.messages().size(), 11U);
    // Fewer than 390 features were read, so more than 10 segments failed. That is what makes the
    // summary in the last message necessary.
    EXPECT_EQ(all.size() + 10 < 400, true);
    EXPECT_THAT(errors.messages().back().text, AllOf(HasSubstr(kIndexPath), HasSubstr("more segments could not be read")));
  }
}

TEST_F(SegdbDriverTest, ExtentTakesInPointsOutsideTheCorners) {
  DatabaseBytes bytes = generated({test_support::workedExample()});
  // Record 20 (segment 7, point 3) moved to longitude -107.
  MbfDouble far{};
  ASSERT_TRUE(toMbfDouble(-107.0, far).ok());
  // Record 20 starts at byte 16 * 19 = 304. The latitude takes its first 8 bytes, so the longitude
  // begins at 312.
  std::copy(far.begin(), far.end(), bytes.coordinates.begin() + 16 * 19 + 8);
  put(bytes);
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  OGREnvelope extent;
  ASSERT_EQ(layer.GetExtent(&extent, FALSE), OGRERR_NONE);
  EXPECT_EQ(extent.MinX, -106.0);  // the corners, trusted without a pass
  // Forced, the points are read and the moved one widens the box to the west; the other three
  // sides stay as they were.
  ASSERT_EQ(layer.GetExtent(&extent, TRUE), OGRERR_NONE);
  EXPECT_EQ(extent.MinX, -107.0);
  // Stays false after the pass, unlike in the worked example, where the points keep within the
  // corners.
  EXPECT_FALSE(layer.TestCapability(OLCFastGetExtent));
  EXPECT_EQ(extent.MaxX, -105.0);
  EXPECT_EQ(extent.MinY, 40.0);
  EXPECT_EQ(extent.MaxY, 41.0);
  // Once a pass has found the real extent, the unforced call gives it as well and does not fall
  // back to the corners.
  ASSERT_EQ(layer.GetExtent(&extent, FALSE), OGRERR_NONE);
  EXPECT_EQ(extent.MinX, -107.0);
}

TEST_F(SegdbDriverTest, TitleShowsTheConsolesCharactersWithoutTrailingBlanks) {
  DatabaseBytes bytes = generated({test_support::workedExample()});
  // Exactly 16 characters, the whole title record: 11 up to the D and 5 blanks. The bytes 0x82 and
  // 0x01 stand for é and ☺ in code page 437, and the blank after each also ends the hexadecimal
  // escape.
  const std::string title = "Caf\x82 \x01 GRID     ";
  std::copy(title.begin(), title.end(), bytes.coordinates.begin());
  put(bytes);
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetMetadataItem("TITLE"), "Café ☺ GRID");
}

// The file list names both files as they are spelt: GDAL's delete of a data
// set removes both (its copy and rename, which in GDAL 3.6 open raster data
// sets only, go by the same list in later versions).
TEST_F(SegdbDriverTest, FileListNamesBothFilesAndDeleteRemovesThem) {
  const DatabaseBytes bytes = generated({test_support::workedExample()});
  const std::string dir = kDirectory;
  const std::pair<std::string, std::string> spellings[] = {
      {"GRID1.NDX", "GRID1.LSF"}, {"grid1.ndx", "grid1.lsf"},
      {"grid1.ndx", "grid1.LSF"}, {"Grid1.Ndx", "Grid1.lsf"}};
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("SEGDB");
  ASSERT_NE(driver, nullptr);
  for (const auto& [indexName, coordinateName] : spellings) {
    SCOPED_TRACE(indexName + " " + coordinateName);
    const std::string index = dir + "/" + indexName;
    putFile(index, bytes.index);
    putFile(dir + "/" + coordinateName, bytes.coordinates);
    // A bystander with the same extension: a delete that went by the extension and not by the data
    // base's name would take it along.
    putFile(dir + "/OTHER.LSF", bytes.coordinates);
    {
      const Dataset dataset = open(index);
      ASSERT_NE(dataset, nullptr);
      // GDAL hands the list over to the caller, who has to free it; the strings are copied into a
      // vector first.
      char** list = dataset->GetFileList();
      const std::vector<std::string> files(list, list + CSLCount(list));
      CSLDestroy(list);
      // The spelling on disk counts, not one made up from the index file's name: for Grid1.Ndx
      // with Grid1.lsf the list must say lsf. The index file comes first.
      EXPECT_THAT(files, ElementsAre(index, dir + "/" + coordinateName));
    }
    CollectedErrors errors;
    // The dataset was closed by the end of the block above, so no handle of this test is open on
    // the files while they are removed.
    ASSERT_EQ(driver->Delete(index.c_str()), CE_None);
    char** left = VSIReadDir(dir.c_str());
    EXPECT_THAT(std::vector<std::string>(left, left + CSLCount(left)), ElementsAre("OTHER.LSF"));
    CSLDestroy(left);
    EXPECT_THAT(errors.messages(), IsEmpty());
    VSIRmdirRecursive(kDirectory);
  }
}
// TITLE and COMPLETE on the layer as on the data set, whole or not.
TEST_F(SegdbDriverTest, LayerCarriesTitleAndCompleteAsTheDataSetDoes) {
  DatabaseBytes cut = generated({test_support::workedExample()});
  // Seven whole records, the header and 6 entries, against the 12 that the header counts. No
  // record is cut in half, so the shortage alone has to turn COMPLETE to NO.
  cut.index.resize(20 * 7);
  for (const auto& [bytes, complete] :
       {std::pair{generated({test_support::workedExample()}), "YES"}, std::pair{cut, "NO"}}) {
    SCOPED_TRACE(complete);
    put(bytes);
    CollectedErrors errors;
    const Dataset dataset = open();
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    EXPECT_STREQ(layer.GetMetadataItem("TITLE"), "GRID1");
    EXPECT_STREQ(layer.GetMetadataItem("COMPLETE"), complete);
    EXPECT_STREQ(dataset->GetMetadataItem("COMPLETE"), complete);
    EXPECT_STREQ(layer.GetMetadataItem("IDENTIFIER"), "GRID1");
    EXPECT_THAT(layer.GetMetadataItem("DESCRIPTION"),
                HasSubstr(complete == std::string("YES") ? "complete" : "not complete"));
  }
}

// GDAL's two SQL dialects run over the layer.
TEST_F(SegdbDriverTest, AnswersSqlInBothOfGdalsDialects) {
  put(generated({test_support::workedExample()}));
  const Dataset dataset = open();
  ASSERT_NE(dataset, nullptr);
  // The same statement for each dialect: GDAL answers OGRSQL with its own engine and hands SQLITE
  // to the SQLite library, and the two read the layer in different ways.
  for (const char* dialect : {"OGRSQL", "SQLITE"}) {
    SCOPED_TRACE(dialect);
    OGRLayer* result = dataset->ExecuteSQL(
        "SELECT COUNT(*) AS n, MAX(last_record) AS last FROM GRID1 WHERE segment > 6", nullptr,
        dialect);
    ASSERT_NE(result, nullptr);
    const Feature row(result->GetNextFeature());
    ASSERT_NE(row, nullptr);
    // Segments 7 to 12 satisfy the condition, which makes 6 rows, and the last of them ends at
    // record 83.
    EXPECT_EQ(row->GetFieldAsInteger("n"), 6);
    EXPECT_EQ(row->GetFieldAsInteger("last"), 83);
    // The result belongs to the dataset and has to be given back to it; deleting it directly is
    // not allowed.
    dataset->ReleaseResultSet(result);
  }
}

// The open option SRS: another geographic system for the layer and its
// features, longitude first; anything else refused, naming the option.
TEST_F(SegdbDriverTest, OpenOptionSrsSetsAGeographicCoordinateSystem) {
  put(generated({test_support::workedExample()}));
  // A null authorityCode marks a value that must be refused. The last member is then the text that
  // the error has to contain.
  struct Case {
    const char* value;
    const char* authorityCode;  // nullptr: refused
    const char* error;
  };
  const Case cases[] = {
      {"EPSG:4267", "4267", ""},
      {"NAD83", "4269", ""},
      {"EPSG:32613", nullptr, "open option SRS=EPSG:32613: not a geographic coordinate system"},
      {"no such system", nullptr, "open option SRS=no such system: not a coordinate system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string option = std::string("SRS=") + c.value;
    const char* const options[] = {option.c_str(), nullptr};
    const char* const drivers[] = {"SEGDB", nullptr};
    CollectedErrors errors;
    // Opens directly and not through the fixture's open, which has no place for open options.
    const Dataset dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers, options));
    if (c.authorityCode == nullptr) {
      EXPECT_EQ(dataset, nullptr);
      // Contains asks for one matching error among those collected, so further messages raised
      // while the value is looked up do not matter.
      EXPECT_THAT(errors.texts(CE_Failure), Contains(HasSubstr(c.error)));
      continue;
    }
    ASSERT_NE(dataset, nullptr);
    EXPECT_THAT(errors.messages(), IsEmpty());
    OGRLayer& layer = *dataset->GetLayer(0);
    ASSERT_NE(layer.GetSpatialRef(), nullptr);
    EXPECT_STREQ(layer.GetSpatialRef()->GetAuthorityCode(nullptr), c.authorityCode);
    EXPECT_THAT(layer.GetSpatialRef()->GetDataAxisToSRSAxisMapping(), ElementsAre(2, 1));
    const Feature first(layer.GetNextFeature());
    ASSERT_NE(first, nullptr);
    // The geometry carries its own reference to a coordinate system, which must follow the option
    // too; clients often read it from there and not from the layer.
    EXPECT_TRUE(first->GetGeometryRef()->getSpatialReference()->IsSame(layer.GetSpatialRef()));
    // The option changes what the numbers are said to mean and not the numbers: x is still the
    // stored longitude, without any transformation.
    EXPECT_EQ(first->GetGeometryRef()->toLineString()->getX(0), -106.0);
  }
}

}  // namespace
}  // namespace talvik
