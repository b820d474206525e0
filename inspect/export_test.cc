/*
 * Exports a small example data base through streamSegments into a string and compares the GeoJSON
 * and CSV text line by line. The example has twelve segments and 78 points; tests alter single
 * index fields or the coordinate bytes before the files are opened, to reach the unusual cases.
 * Index record n + 1 describes segment n, so indexField(3, ...) changes segment 2. The last test
 * makes the sink refuse a write, to see where the stream stops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "inspect/csv_export.h"
#include "inspect/geojson_export.h"
#include "tests/support/example_reader.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using ::testing::HasSubstr;
using test_support::ExampleFiles;
using test_support::indexField;
using test_support::putSingle;
using test_support::StringSink;

// Opens a new reader for each call, so one example can be exported in several formats one after
// the other. The outcome and the problem messages are handed out only to callers that pass a place
// for them.
template <typename Writer>
std::string exported(ExampleFiles& example, StreamOutcome* outcome = nullptr,
                     std::vector<std::string>* problems = nullptr) {
  auto reader = example.open();
  StringSink out;
  Writer writer(out);
  const StreamOutcome streamed = streamSegments(*reader, writer, out, [&](const ReadStatus& s) {
    if (problems != nullptr) problems->push_back(s.message());
  });
  if (outcome != nullptr) *outcome = streamed;
  return out.text;
}

// Keeps only text that a line break ends; anything after the last one is dropped, so the line
// counts below rest on complete lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    result.push_back(text.substr(at, end - at));
  }
  return result;
}

TEST(GeoJsonExportTest, TheExampleAsAFeatureCollectionOneFeatureALine) {
  ExampleFiles example;
  const auto text = lines(exported<GeoJsonExport>(example));
  // One opening line, twelve features and the closing line make 14.
  ASSERT_EQ(text.size(), 14U);
  EXPECT_EQ(text[0],
            R"({"type":"FeatureCollection","title":"GRID1","bbox":[-106,40,-105,41],"features":[)");
  EXPECT_EQ(text[1],
            R"({"type":"Feature","id":1,"geometry":{"type":"LineString","coordinates":)"
            R"([[-106,40],[-106,40.5]]},"properties":{"segment":1,"code":5,"first_record":6,)"
            R"("last_record":7,"aux1":0,"aux2":0}},)");
  EXPECT_EQ(text[7],
            R"({"type":"Feature","id":7,"geometry":{"type":"LineString","coordinates":)"
            R"([[-106,40],[-105.95,40],[-105.9,40],[-105.85,40],[-105.8,40],[-105.75,40],)"
            R"([-105.7,40],[-105.65,40],[-105.6,40],[-105.55,40],[-105.5,40]]},)"
            R"("properties":{"segment":7,"code":5,"first_record":18,"last_record":28,)"
            R"("aux1":0,"aux2":0}},)");
  EXPECT_EQ(text[12].back(), '}');  // the last feature has no comma
  EXPECT_EQ(text[13], "]}");
}

TEST(GeoJsonExportTest, StoredValuesAsTheyAreAndSegmentsThatCannotBeReadLeftOut) {
  auto index = test_support::exampleIndex();
  // Segment 1 starts at record 6, so ending there too leaves a single point. The export writes
  // that point twice, as the first expectation on coordinates shows, since a LineString needs two
  // positions.
  putSingle(index, indexField(2, IndexEntryRecord::lastPointRecord), 6);  // one point
  putSingle(index, indexField(3, IndexEntryRecord::segmentCode), 2.5F);
  putSingle(index, indexField(3, IndexEntryRecord::auxValue1), -1e30F);
  putSingle(index, indexField(3, IndexEntryRecord::auxValue2), 0.1F);
  // A record number with a fraction names no record, so the entry is reported as unreadable and
  // segment 4 is left out.
  putSingle(index, indexField(5, IndexEntryRecord::firstPointRecord), 4.5F);
  auto coordinates = test_support::exampleCoordinates();
  // The count of 10 takes in the control byte and leaves out the terminating zero. The quotes and
  // the backslash must come out escaped.
  std::copy_n("A \"B\" \\ C\x01", 10, coordinates.begin());
  ExampleFiles example(index, coordinates);
  StreamOutcome outcome;
  std::vector<std::string> problems;
  const auto text = lines(exported<GeoJsonExport>(example, &outcome, &problems));
  EXPECT_THAT(text[0], HasSubstr(R"("title":"A \"B\" \\ C☺")"));
  EXPECT_THAT(text[1], HasSubstr(R"("coordinates":[[-106,40],[-106,40]]})"));
  EXPECT_THAT(text[2], HasSubstr(R"("code":2.5,"first_record":8,"last_record":9,)"
                                 R"("aux1":-1e+30,"aux2":0.1})"));
  EXPECT_THAT(text[4], HasSubstr(R"("id":5,)"));  // segment 4 left out
  EXPECT_EQ(text.size(), 13U);
  // The 11 written and the 1 unreadable together account for the twelve segments.
  EXPECT_EQ(outcome.written, 11U);
  EXPECT_EQ(outcome.unreadable, 1U);
  EXPECT_THAT(problems, ::testing::ElementsAre(HasSubstr("GRID1.NDX record 5")));
}

// Segment 2 (records 8 and 9) cut to no point: a feature without geometry
// (the check's error about the entry is the export's to name); in CSV, no
// row.
TEST(GeoJsonExportTest, ASegmentOfNoPointHasANullGeometry) {
  auto index = test_support::exampleIndex();
  // Segment 2 begins at record 8, so a last record of 7 gives 7 - 8 + 1 = 0 points, which is still
  // readable and counts as written.
  putSingle(index, indexField(3, IndexEntryRecord::lastPointRecord), 7);
  ExampleFiles example(index);
  StreamOutcome outcome;
  const auto text = lines(exported<GeoJsonExport>(example, &outcome));
  EXPECT_EQ(outcome.written, 12U);
  EXPECT_EQ(text[2], R"({"type":"Feature","id":2,"geometry":null,"properties":{"segment":2,)"
                     R"("code":5,"first_record":8,"last_record":7,"aux1":0,"aux2":0}},)");
  const auto rows = lines(exported<CsvExport>(example));
  // The 83 coordinate records less the 5 before the first point are 78 points; taking away segment
  // 2's two and adding the header line gives 77 rows.
  EXPECT_EQ(rows.size(), 83U - 5 - 2 + 1);
  // Segment 1 fills rows 1 and 2, and segment 2 adds none, so row 3 is already the first point of
  // segment 3.
  EXPECT_EQ(rows[3], "3,1,40,-105.5,5");
}

TEST(GeoJsonExportTest, RecordNumbersAreIntegersWhereASinglesShortestFormWouldNotBe) {
  auto index = test_support::exampleIndex();
  putSingle(index, indexField(13, IndexEntryRecord::firstPointRecord), 100000);  // "1e+05"
  putSingle(index, indexField(13, IndexEntryRecord::lastPointRecord), 100001);
  auto coordinates = test_support::exampleCoordinates();
  // The file must reach record 100001, or the changed entry would point past its end and be left
  // out.
  coordinates.resize(100001 * kCoordinateRecordLength);
  ExampleFiles example(index, coordinates);
  const auto text = lines(exported<GeoJsonExport>(example));
  EXPECT_THAT(text[12], HasSubstr(R"("first_record":100000,"last_record":100001,)"));
}

TEST(CsvExportTest, OneRowPerPointAfterTheHeaderLine) {
  ExampleFiles example;
  const auto text = lines(exported<CsvExport>(example));
  ASSERT_EQ(text.size(), 1U + 78U);
  EXPECT_EQ(text[0], "segment,point,latitude,longitude,code");
  EXPECT_EQ(text[1], "1,1,40,-106,5");
  EXPECT_EQ(text[2], "1,2,40.5,-106,5");
  // Segments 1 to 6 fill rows 1 to 12 between them, so row 13 is the first point of segment 7 and
  // this is its second.
  EXPECT_EQ(text[14], "7,2,40,-105.95,5");
  EXPECT_EQ(text[78], "12,11,41,-105,5");
}

TEST(SegmentStreamTest, StopsAtTheFirstRefusedWrite) {
  {
    ExampleFiles example;
    auto reader = example.open();
    StringSink out;
    out.refuseAfter = 300;
    out.refusal = EPIPE;
    GeoJsonExport writer(out);
    // An empty problem sink is allowed, because streamSegments tests it before calling it.
    const StreamOutcome outcome = streamSegments(*reader, writer, out, {});
    EXPECT_EQ(outcome.written, 1U);  // the second is the one refused, midway
    // The closing bracket comes from the writer's end(), which must not run once a write was
    // refused.
    EXPECT_EQ(out.text.find("\n]}"), std::string::npos);
    EXPECT_EQ(out.error(), EPIPE);
  }
}

}  // namespace
}  // namespace talvik
