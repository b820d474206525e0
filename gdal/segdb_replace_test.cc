// Deleting and replacing data bases through the SEGDB driver inside this
// process, over GDAL's in-memory files, where a writer's lock is the
// driver's own table of virtual paths: GDAL's Delete and the QuietDelete of
// every Create honour the lock, a coordinate file without its index file is
// replaced, and an update dataset's DeleteLayer replaces the data base.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdal/segdb_driver.h"
#include "gdal/vsi_file_system.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test_support::CollectedErrors;
using test_support::Dataset;
using test_support::DatabaseBytes;
using test_support::generated;
using test_support::fileBytes;
using test_support::putFile;

constexpr const char* kDirectory = "/vsimem/segdb_replace_test";
const std::string kIndexPath = std::string(kDirectory) + "/GRID1.NDX";
const std::string kCoordinatePath = std::string(kDirectory) + "/GRID1.LSF";

bool exists(const std::string& path) {
  VSIStatBufL status{};
  return VSIStatL(path.c_str(), &status) == 0;
}

// The lock a writer of this process holds on one file, as talvik's run or
// a creating driver holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    OpenedWritable opened = files_.open(path, OpenAccess::kReadWrite);
    EXPECT_EQ(opened.error, 0) << path;
    if (opened.error != 0) return;
    file_ = std::move(opened.file);
    EXPECT_EQ(file_->lock(), 0) << path;
  }

 private:
  VsiFileSystem files_;
  std::unique_ptr<WritableFile> file_;
};

class SegdbReplaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerSegdbDriver(); }
  void SetUp() override {
    old_ = generated({test_support::workedExample()});
    putFile(kIndexPath, old_.index);
    putFile(kCoordinatePath, old_.coordinates);
  }
  void TearDown() override { VSIRmdirRecursive(kDirectory); }

  static GDALDriver& driver() { return *GetGDALDriverManager()->GetDriverByName("SEGDB"); }
  static Dataset openForUpdate() {
    const char* const drivers[] = {"SEGDB", nullptr};
    return Dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE,
                                     drivers));
  }
  // A new data base of one line in place of the old one, through Create
  // (and so GDAL's QuietDelete); false when the create is refused.
  static bool replaceByCreate() {
    Dataset dataset(driver().Create(kIndexPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (dataset == nullptr) return false;
    addLine(*dataset->CreateLayer("coast", nullptr, wkbLineString));
    return true;
  }
  static void addLine(OGRLayer& layer) {
    OGRFeature feature(layer.GetLayerDefn());
    auto line = std::make_unique<OGRLineString>();
    line->addPoint(10.0, 50.0);
    line->addPoint(10.5, 50.5);
    feature.SetGeometryDirectly(line.release());
    EXPECT_EQ(layer.CreateFeature(&feature), OGRERR_NONE);
  }
  // The feature count of the data base as a reader finds it; -1 when it
  // does not open.
  static GIntBig featureCount() {
    const char* const drivers[] = {"SEGDB", nullptr};
    Dataset dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
    return dataset ? dataset->GetLayer(0)->GetFeatureCount(TRUE) : -1;
  }
  void expectUntouched() const {
    EXPECT_EQ(fileBytes(kIndexPath), old_.index);
    EXPECT_EQ(fileBytes(kCoordinatePath), old_.coordinates);
  }

  DatabaseBytes old_;
};

constexpr const char* kWriting = "another program (talvik, or a GIS program through this driver) "
                                 "is writing the data base; nothing was changed";

// GDAL's Delete (gdalmanage delete, DeleteDataSource, Fiona's remove)
// removes both files; while a writer holds either, it is refused and
// changes nothing.
TEST_F(SegdbReplaceTest, DeleteRemovesBothFilesUnlessAWriterHoldsOne) {
  for (const std::string& held : {kIndexPath, kCoordinatePath}) {
    SCOPED_TRACE(held);
    CollectedErrors errors;
    {
      const HeldLock lock(held);
      EXPECT_EQ(driver().Delete(kIndexPath.c_str()), CE_Failure);
    }
    EXPECT_THAT(errors.texts(CE_Failure), ElementsAre(HasSubstr(kWriting)));
    expectUntouched();
  }
  CollectedErrors errors;
  EXPECT_EQ(driver().Delete(kIndexPath.c_str()), CE_None);
  EXPECT_FALSE(exists(kIndexPath));
  EXPECT_FALSE(exists(kCoordinatePath));
  EXPECT_THAT(errors.messages(), IsEmpty());
  // The legacy OGR call goes the same way.
  EXPECT_EQ(OGR_Dr_DeleteDataSource(reinterpret_cast<OGRSFDriverH>(&driver()),
                                    kIndexPath.c_str()),
            OGRERR_FAILURE);
  EXPECT_THAT(errors.texts(CE_Failure), ElementsAre(HasSubstr("there is no such index file")));
  // A file of that name that is no data base's is not the driver's to delete.
  putFile(kIndexPath, {1, 2, 3});
  EXPECT_EQ(driver().Delete(kIndexPath.c_str()), CE_Failure);
  EXPECT_TRUE(exists(kIndexPath));
  EXPECT_THAT(errors.texts(CE_Failure).back(),
              HasSubstr("does not begin with the header of a segment data base"));
}

// A create over an existing data base replaces it (GDAL's convention for
// every format); while a writer holds it, the create fails and the data
// base stays as it was.
TEST_F(SegdbReplaceTest, CreateReplacesAnUnlockedDataBaseOnly) {
  {
    CollectedErrors errors;
    const HeldLock lock(kCoordinatePath);
    EXPECT_FALSE(replaceByCreate());
    EXPECT_THAT(errors.texts(CE_Failure), ::testing::Contains(HasSubstr(kWriting)));
  }
  expectUntouched();
  CollectedErrors errors;
  EXPECT_TRUE(replaceByCreate());
  EXPECT_EQ(featureCount(), 1);
  EXPECT_THAT(errors.messages(), IsEmpty());
}

// A coordinate file without its index file (QGIS's "create or overwrite
// file" removes the index file alone) is replaced, with a warning; one that
// a writer holds is not.
TEST_F(SegdbReplaceTest, ACoordinateFileWithoutItsIndexFileIsReplaced) {
  VSIUnlink(kIndexPath.c_str());
  {
    CollectedErrors errors;
    const HeldLock lock(kCoordinatePath);
    EXPECT_FALSE(replaceByCreate());
    EXPECT_THAT(errors.texts(CE_Failure), ::testing::Contains(HasSubstr(kWriting)));
  }
  EXPECT_EQ(fileBytes(kCoordinatePath), old_.coordinates);
  EXPECT_FALSE(exists(kIndexPath));
  CollectedErrors errors;
  EXPECT_TRUE(replaceByCreate());
  EXPECT_EQ(featureCount(), 1);
  EXPECT_THAT(errors.texts(CE_Warning),
              ElementsAre(AllOf(HasSubstr("GRID1.LSF has no index file"),
                                HasSubstr("it is replaced by the new data base"))));
  EXPECT_THAT(errors.texts(CE_Failure), IsEmpty());
}

// Deleting or creating one data base never touches another's files: two
// data bases in one folder, their names differing in letter case only.
TEST_F(SegdbReplaceTest, DeleteAndCreateTouchOnlyTheirOwnFiles) {
  const std::string lowerIndex = std::string(kDirectory) + "/GRID1.ndx";
  const std::string lowerCoordinates = std::string(kDirectory) + "/GRID1.lsf";
  putFile(lowerIndex, old_.index);
  putFile(lowerCoordinates, old_.coordinates);
  CollectedErrors errors;
  EXPECT_EQ(driver().Delete(kIndexPath.c_str()), CE_None);
  EXPECT_FALSE(exists(kIndexPath));
  EXPECT_FALSE(exists(kCoordinatePath));
  EXPECT_EQ(fileBytes(lowerCoordinates), old_.coordinates);
  // GRID1.ndx now reads GRID1.LSF (no GRID1.lsf): a creation of GRID1.NDX
  // must not take that file for an orphan and write over it.
  VSIUnlink(lowerCoordinates.c_str());
  putFile(kCoordinatePath, old_.coordinates);
  EXPECT_FALSE(replaceByCreate());
  EXPECT_EQ(fileBytes(kCoordinatePath), old_.coordinates);
  EXPECT_FALSE(exists(kIndexPath));
  EXPECT_THAT(errors.texts(CE_Failure), ::testing::Contains(HasSubstr("exists already")));
}

// DeleteLayer of an update dataset (ogr2ogr -overwrite, R sf's replaces,
// QGIS's "overwrite layer") leaves no layer until CreateLayer, and the files
// as they are until the new layer's first commit; a rollback of the
// transaction it was part of brings the layer back; a delete that no new
// layer follows removes the data base at the close. What is left, by call
// order: the old data base untouched, the new one, or no data base.
TEST_F(SegdbReplaceTest, DeleteLayerChangesTheFilesOnlyAtACommit) {
  enum class Left { kOld, kNew, kNone };
  using Steps = std::function<void(GDALDataset&)>;
  const auto deleteLayer = [](GDALDataset& d) {
    ASSERT_EQ(d.DeleteLayer(0), OGRERR_NONE);
    EXPECT_EQ(d.GetLayerCount(), 0);
    EXPECT_EQ(d.GetLayerByName("GRID1"), nullptr);
    EXPECT_EQ(d.GetLayerByName("coast"), nullptr);
    EXPECT_TRUE(d.TestCapability(ODsCCreateLayer));
  };
  const auto createLayer = [](GDALDataset& d) {
    OGRLayer* layer = d.CreateLayer("coast", nullptr, wkbLineString);
    EXPECT_NE(layer, nullptr);
    EXPECT_EQ(d.GetLayerByName("coast"), layer);
    return layer;
  };
  const struct Case {
    const char* label;
    Steps steps;
    Left left;
  } cases[] = {
      {"delete, create, add (ogr2ogr -overwrite, sf's write_sf)",
       [&](GDALDataset& d) {
         deleteLayer(d);
         addLine(*createLayer(d));
       },
       Left::kNew},
      {"delete alone (the Shapefile driver's rule)", [&](GDALDataset& d) { deleteLayer(d); },
       Left::kNone},
      {"StartTransaction, delete, Rollback",
       [&](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         deleteLayer(d);
         ASSERT_EQ(d.RollbackTransaction(), OGRERR_NONE);
         EXPECT_EQ(d.GetLayerCount(), 1);
         EXPECT_NE(d.GetLayerByName("GRID1"), nullptr);
       },
       Left::kOld},
      {"StartTransaction, delete, create, add, a failing feature, Rollback (-overwrite failing)",
       [&](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         deleteLayer(d);
         OGRLayer* layer = createLayer(d);
         addLine(*layer);
         OGRFeature point(layer->GetLayerDefn());
         point.SetGeometryDirectly(new OGRPoint(1, 2));
         EXPECT_EQ(layer->CreateFeature(&point), OGRERR_FAILURE);
         ASSERT_EQ(d.RollbackTransaction(), OGRERR_NONE);
         d.FlushCache(false);
       },
       Left::kOld},
      {"delete, StartTransaction, create, add, left open at the close",
       [&](GDALDataset& d) {
         deleteLayer(d);
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         addLine(*createLayer(d));
       },
       Left::kOld},
      {"StartTransaction, delete, create, add, Commit",
       [&](GDALDataset& d) {
         ASSERT_EQ(d.StartTransaction(), OGRERR_NONE);
         deleteLayer(d);
         addLine(*createLayer(d));
         ASSERT_EQ(d.CommitTransaction(), OGRERR_NONE);
       },
       Left::kNew},
      {"delete, create, add, delete again",
       [&](GDALDataset& d) {
         deleteLayer(d);
         addLine(*createLayer(d));
         deleteLayer(d);
       },
       Left::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    CollectedErrors errors;
    {
      const Dataset dataset = openForUpdate();
      ASSERT_NE(dataset, nullptr);
      c.steps(*dataset);
      // Nothing is written before the close, but by a commit.
      if (c.left != Left::kNew || std::string(c.label).find("Commit") == std::string::npos) {
        expectUntouched();
      }
    }
    switch (c.left) {
      case Left::kOld:
        expectUntouched();
        break;
      case Left::kNew:
        EXPECT_EQ(featureCount(), 1);
        EXPECT_EQ(fileBytes(kIndexPath).size(), 40u);
        EXPECT_EQ(fileBytes(kCoordinatePath).size(), 16u * 7);
        break;
      case Left::kNone:
        EXPECT_FALSE(exists(kIndexPath));
        EXPECT_FALSE(exists(kCoordinatePath));
        break;
    }
    EXPECT_THAT(errors.texts(CE_Warning), IsEmpty());
    TearDown();
  }
}

// A transaction started before the first append and rolled back leaves the
// data base's own corners: the next commit widens them to its points.
TEST_F(SegdbReplaceTest, ARolledBackFirstAppendKeepsTheCorners) {
  {
    const Dataset dataset = openForUpdate();
    ASSERT_NE(dataset, nullptr);
    ASSERT_EQ(dataset->StartTransaction(), OGRERR_NONE);
    addLine(*dataset->GetLayer(0));
    ASSERT_EQ(dataset->RollbackTransaction(), OGRERR_NONE);
    addLine(*dataset->GetLayer(0));
  }
  const char* const drivers[] = {"SEGDB", nullptr};
  const Dataset read(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetLayer(0)->GetFeatureCount(TRUE), 13);
  OGREnvelope box;
  ASSERT_EQ(read->GetLayer(0)->GetExtent(&box, FALSE), OGRERR_NONE);
  EXPECT_EQ(box.MinX, -106.0);
  EXPECT_EQ(box.MinY, 40.0);
  EXPECT_EQ(box.MaxX, 10.5);
  EXPECT_EQ(box.MaxY, 50.5);
}

// While another program writes the data base, a replacement's commit is
// refused and the delete's removal too: the data base stays as it was.
TEST_F(SegdbReplaceTest, AReplacementWaitsForNoWriter) {
  CollectedErrors errors;
  {
    const Dataset dataset = openForUpdate();
    ASSERT_NE(dataset, nullptr);
    ASSERT_EQ(dataset->DeleteLayer(0), OGRERR_NONE);
    OGRLayer* layer = dataset->CreateLayer("coast", nullptr, wkbLineString);
    ASSERT_NE(layer, nullptr);
    const HeldLock lock(kIndexPath);
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetGeometryDirectly(new OGRLineString());
    feature.GetGeometryRef()->toLineString()->addPoint(10.0, 50.0);
    feature.GetGeometryRef()->toLineString()->addPoint(10.5, 50.5);
    EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_FAILURE);
    dataset->FlushCache(false);
  }
  expectUntouched();
  EXPECT_THAT(errors.texts(CE_Failure), ElementsAre(HasSubstr("is writing the data base")));
  {
    Dataset dataset = openForUpdate();
    ASSERT_NE(dataset, nullptr);
    ASSERT_EQ(dataset->DeleteLayer(0), OGRERR_NONE);
    const HeldLock lock(kIndexPath);
    dataset.reset();
  }
  expectUntouched();
  EXPECT_THAT(errors.texts(CE_Failure).back(), HasSubstr(kWriting));
}

// A field created on the layer of an update dataset (QGIS's "append, add
// fields") is taken and not stored: the features carrying it are appended.
TEST_F(SegdbReplaceTest, AFieldCreatedForAnAppendIsTakenAndNotStored) {
  {
    const Dataset dataset = openForUpdate();
    ASSERT_NE(dataset, nullptr);
    OGRLayer& layer = *dataset->GetLayer(0);
    EXPECT_TRUE(layer.TestCapability(OLCCreateField));
    CollectedErrors errors;
    OGRFieldDefn name("name", OFTString);
    ASSERT_EQ(layer.CreateField(&name), OGRERR_NONE);
    OGRFeature feature(layer.GetLayerDefn());
    feature.SetField("name", "river");
    feature.SetField("code", 7.0);
    auto line = std::make_unique<OGRLineString>();
    line->addPoint(10.0, 50.0);
    line->addPoint(10.5, 50.5);
    feature.SetGeometryDirectly(line.release());
    EXPECT_EQ(layer.CreateFeature(&feature), OGRERR_NONE);
    EXPECT_THAT(errors.texts(CE_Failure), IsEmpty());
  }
  const char* const drivers[] = {"SEGDB", nullptr};
  Dataset dataset(GDALDataset::Open(kIndexPath.c_str(), GDAL_OF_VECTOR, drivers));
  ASSERT_NE(dataset, nullptr);
  OGRLayer& layer = *dataset->GetLayer(0);
  EXPECT_EQ(layer.GetFeatureCount(TRUE), 13);
  EXPECT_LT(layer.GetLayerDefn()->GetFieldIndex("name"), 0);
  const std::unique_ptr<OGRFeature> added(layer.GetFeature(13));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetFieldAsDouble("code"), 7.0);
}

}  // namespace
}  // namespace talvik
