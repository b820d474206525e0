// Power cuts at every step of every writer: talvik's run, a creation
// through the driver and appends to a data base, each with the writes not
// yet on the medium kept or dropped, file by file. What is left must be
// what a reader can take for what it is: for a new data base, nothing, the
// provisional header, or the data base complete; for an append, the old
// data base complete (with a stale tail) or the new one complete. Never
// anything else.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/format/header_class.h"
#include "database/segments/segment_reader.h"
#include "database/segments/segment_writer.h"
#include "gdal/segdb_dataset.h"
#include "gdal/segdb_driver.h"
#include "gdal/segdb_write_session.h"
#include "grid/graticule.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/power_cut_file_system.h"
#include "tests/support/segdb_test_support.h"
#include "tests/support/test_grids.h"

namespace talvik {
namespace {

using test_support::PowerCutFileSystem;

constexpr const char* kIndex = "GRID1.NDX";
constexpr const char* kCoordinates = "GRID1.LSF";
constexpr int kGridSegments = 12;  // of the worked example

// What a reader finds in the files: "absent" (no file, or not one whole
// header yet), "provisional" (the provisional header, or the empty data
// base it cannot be told from), or "complete N" (N segments).
std::string stateOf(const PowerCutFileSystem::Files& files) {
  const auto index = files.find(kIndex);
  const auto coordinates = files.find(kCoordinates);
  if (index == files.end() || coordinates == files.end()) return "absent";
  test_support::MemoryReadableFiles readable;
  readable.add(kIndex, index->second);
  readable.add(kCoordinates, coordinates->second);
  std::unique_ptr<SegmentReader> reader;
  if (!SegmentReader::open(readable.openForReading(kIndex).file, kIndex,
                           readable.openForReading(kCoordinates).file, kCoordinates, reader)
           .ok()) {
    // Shorter than the header records: a creation that has not yet got its
    // provisional header onto the medium.
    return index->second.size() <= 20 && coordinates->second.size() <= 80 ? "absent" : "broken";
  }
  const HeaderClass header = classifyHeader(reader->header(), reader->files());
  switch (header.kind) {
    case HeaderKind::kProvisional:
    case HeaderKind::kEmpty:
      return "provisional";
    case HeaderKind::kComplete:
      return "complete " + std::to_string(header.segments.value);
    default:
      return "broken";
  }
}

// The talvik run's data base, as the base of the appends.
PowerCutFileSystem::Files graticule() {
  PowerCutFileSystem files;
  SegmentWriter database(files);
  EXPECT_EQ(generateGraticule(database, "GRID1", test_support::workedExample()), kNoFailure);
  database.closeDatabase();
  return files.files();
}

// `count` lines of 40 points, of the fields `fields`, each given to `add`.
template <class Add>
void addLines(const OGRFeatureDefn& fields, int count, Add add) {
  for (int i = 0; i < count; ++i) {
    OGRFeature feature(const_cast<OGRFeatureDefn*>(&fields));
    auto line = std::make_unique<OGRLineString>();
    for (int p = 0; p < 40; ++p) line->addPoint(-100.0 + i * 0.01 + p * 0.001, 30.0 + i * 0.01);
    feature.SetGeometryDirectly(line.release());
    ASSERT_EQ(add(feature), OGRERR_NONE);
  }
}

void addLines(OGRLayer& layer, int count) {
  addLines(*layer.GetLayerDefn(), count,
           [&](OGRFeature& feature) { return layer.CreateFeature(&feature); });
}

DatabaseHeader headerOf(const PowerCutFileSystem::Files& files) {
  test_support::MemoryReadableFiles readable;
  readable.add(kIndex, files.at(kIndex));
  readable.add(kCoordinates, files.at(kCoordinates));
  std::unique_ptr<SegmentReader> reader;
  EXPECT_TRUE(SegmentReader::open(readable.openForReading(kIndex).file, kIndex,
                                  readable.openForReading(kCoordinates).file, kCoordinates,
                                  reader)
                  .ok());
  return reader ? reader->header() : DatabaseHeader{};
}

// An append of `groups` commits of 30 lines each (one commit: the close),
// through the write session that the data base's layer writes through.
void append(PowerCutFileSystem& files, int groups) {
  const DatabaseHeader header = headerOf(files.files());
  SegdbWriteSession appending(SegdbWriteSession::Start::kAppend, kIndex, kCoordinates,
                              header.title, files, &header);
  for (int g = 0; g < groups; ++g) {
    if (groups > 1) {
      ASSERT_TRUE(appending.startTransaction());
    }
    for (int i = 0; i < 30; ++i) {
      std::vector<GeoPoint> line;
      for (int p = 0; p < 40; ++p) line.push_back({30.0 + i * 0.01, -100.0 + i * 0.01 + p * 0.001});
      ASSERT_TRUE(appending.write(line, 0, 0, 0));
    }
    if (groups > 1) {
      ASSERT_TRUE(appending.commitTransaction());
    }
  }
  EXPECT_TRUE(appending.close());
}

void create(PowerCutFileSystem& files, int groups) {
  test_support::Dataset dataset(SegdbDataset::create(kIndex, nullptr, files));
  ASSERT_NE(dataset, nullptr);
  OGRLayer* layer = dataset->CreateLayer("lines", nullptr, wkbLineString, nullptr);
  ASSERT_NE(layer, nullptr);
  for (int g = 0; g < groups; ++g) {
    if (groups > 1) {
      ASSERT_EQ(dataset->StartTransaction(), OGRERR_NONE);
    }
    addLines(*layer, 30);
    if (groups > 1) {
      ASSERT_EQ(dataset->CommitTransaction(), OGRERR_NONE);
    }
  }
}

class SegdbPowerCutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerSegdbDriver(); }
};

TEST_F(SegdbPowerCutTest, EveryCutLeavesAWholeDataBase) {
  const struct Case {
    const char* label;
    bool appends;
    std::function<void(PowerCutFileSystem&)> write;
    std::vector<std::string> allowed;  // what a cut may leave; the last: the run done
  } cases[] = {
      {"talvik's run", false,
       [](PowerCutFileSystem& files) {
         SegmentWriter database(files);
         EXPECT_EQ(generateGraticule(database, "GRID1", test_support::workedExample()), kNoFailure);
       },
       {"provisional", "complete 12"}},
      {"a creation", false, [](PowerCutFileSystem& files) { create(files, 1); },
       {"provisional", "complete 30"}},
      {"a creation committed twice", false, [](PowerCutFileSystem& files) { create(files, 2); },
       {"provisional", "complete 30", "complete 60"}},
      {"an append", true, [](PowerCutFileSystem& files) { append(files, 1); },
       {"complete 12", "complete 42"}},
      {"an append committed twice", true, [](PowerCutFileSystem& files) { append(files, 2); },
       {"complete 12", "complete 42", "complete 72"}},
  };
  const PowerCutFileSystem::Files base = graticule();
  using Step = PowerCutFileSystem::Step;
  const struct Keep {
    const char* label;
    std::function<bool(const Step&)> keep;
  } keeps[] = {
      {"every unsynchronised write kept", [](const Step&) { return true; }},
      {"every one dropped", [](const Step&) { return false; }},
      {"the index file's kept", [](const Step& s) { return s.path == kIndex; }},
      {"the coordinate file's kept", [](const Step& s) { return s.path == kCoordinates; }},
      {"the headers' kept (writes at offset 0)", [](const Step& s) { return s.offset == 0; }},
      {"all but the headers' kept", [](const Step& s) { return s.offset != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PowerCutFileSystem files;
    if (c.appends) {
      for (const auto& [path, bytes] : base) files.addFile(path, bytes);
    }
    c.write(files);
    ASSERT_EQ(stateOf(files.files()), c.allowed.back());
    if (c.appends) {
      // Each commit of an append is one write of the 20 bytes of the index
      // header, and nothing else writes there.
      std::size_t headerWrites = 0;
      for (const PowerCutFileSystem::Step& step : files.steps()) {
        if (step.kind == PowerCutFileSystem::StepKind::kWrite && step.path == kIndex &&
            step.offset == 0) {
          EXPECT_EQ(step.bytes.size(), 20u);
          ++headerWrites;
        }
      }
      EXPECT_EQ(headerWrites, c.allowed.size() - 1);
    }
    std::vector<std::string> allowed = c.allowed;
    if (!c.appends) allowed.push_back("absent");
    for (const Keep& k : keeps) {
      SCOPED_TRACE(k.label);
      for (std::size_t step = 0; step <= files.steps().size(); ++step) {
        const PowerCutFileSystem::Files left = files.afterCut(step, k.keep);
        const std::string state = stateOf(left);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), state), allowed.end())
            << "after step " << step << ": " << state;
        if (c.appends && state == "complete 12") {
          // The old data base, its records untouched.
          const auto& index = left.at(kIndex);
          const auto& old = base.at(kIndex);
          EXPECT_TRUE(std::equal(old.begin(), old.end(), index.begin())) << "after step " << step;
        }
      }
    }
  }
}

}  // namespace
}  // namespace talvik
