// Fuzz target: talvik-db's info report, exports and picture over any data
// base: each finishes, and each export or picture that was not stopped by an
// unreadable segment is complete. An export counts the same errors as the
// check of the same data base, so that it ends with status 3 whenever the
// check calls anything an error.
//
// The input holds the two files as fuzz/two_files_input.h lays them out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "database/check/error_check.h"
#include "database/check/segment_check.h"
#include "database/segments/segment_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/two_files_input.h"
#include "inspect/csv_export.h"
#include "inspect/geojson_export.h"
#include "inspect/info_report.h"
#include "inspect/svg_picture.h"
#include "tests/support/memory_readable_files.h"
#include "tests/support/string_sink.h"

namespace talvik {
namespace {

using fuzz::require;

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

template <typename Writer>
void checkWriter(SegmentReader& reader, const std::string& end) {
  test_support::StringSink out;
  Writer writer(out);
  std::uint64_t problems = 0;
  const StreamOutcome outcome =
      streamSegments(reader, writer, out, [&](const ReadStatus&) { ++problems; });
  require(outcome.refusal.ok() && outcome.unreadable == problems);
  require(outcome.written + outcome.unreadable == reader.segmentCount());
  require(endsWith(out.text, end));
}

// The picture of a data base drawn as a grid, its too close lines left out.
class GridPicture : public SvgPicture {
 public:
  explicit GridPicture(OutputSink& out) : SvgPicture(out, true) {}
};

// The export's errors (ErrorCheck beside the stream) against the check's.
void checkErrorsAreTheChecks(SegmentReader& reader) {
  CheckCounts counts;
  CheckSplit oneThread;
  oneThread.threads = 1;
  const ReadStatus checked = checkDatabase(reader, [](const Finding&) {}, counts, {}, oneThread);
  require(checked.ok());
  test_support::StringSink out;
  GeoJsonExport writer(out);
  ErrorCheck errors(reader, [](const Finding&, bool) {});
  errors.checkHeader();
  const StreamOutcome outcome = streamSegments(
      reader, writer, out, {}, {},
      [&](const SegmentEntry& entry, const ReadStatus& status) {
        return errors.checkEntry(entry, status);
      });
  require(outcome.refusal.ok() && outcome.streamed == reader.segmentCount());
  require(outcome.written + outcome.unreadable + outcome.refused == outcome.streamed);
  errors.checkTrailingRecords(outcome.streamed);
  require(errors.errors() == counts.errors);
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size < 2) return 0;
  test_support::MemoryReadableFiles files;
  fuzz::putTwoFiles(data, size, files);
  std::unique_ptr<SegmentReader> reader;
  if (!SegmentReader::openByName(files, "f", reader).ok()) return 0;
  test_support::StringSink info;
  writeInfoReport(*reader, info);
  require(endsWith(info.text, "\n"));
  checkWriter<GeoJsonExport>(*reader, "\n]}\n");
  checkWriter<CsvExport>(*reader, "\n");
  checkWriter<SvgPicture>(*reader, "</svg>\n");
  checkWriter<GridPicture>(*reader, "</svg>\n");
  checkErrorsAreTheChecks(*reader);
  return 0;
}
