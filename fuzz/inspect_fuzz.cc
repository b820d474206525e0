// Fuzz target: talvik-db's info report, exports and picture over any data
// base: each finishes, and each export or picture that was not stopped by an
// unreadable segment is complete.
//
// The input is split as for segment_reader_fuzz: bytes 0-1 give the length
// of the index file (little-endian, cut to what is there); the index file
// follows, then the coordinate file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/segment_reader.h"
#include "fuzz/fuzz_check.h"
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
  testing::StringSink out;
  Writer writer(out);
  std::uint64_t problems = 0;
  const StreamOutcome outcome =
      streamSegments(reader, writer, out, [&](const ReadStatus&) { ++problems; });
  require(outcome.refusal.ok() && outcome.unreadable == problems);
  require(outcome.written + outcome.unreadable == reader.segmentCount());
  require(endsWith(out.text, end));
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size < 2) return 0;
  const std::size_t indexLength = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  testing::MemoryReadableFiles files;
  files.add("F.NDX", std::vector<std::uint8_t>(data + 2, data + 2 + indexLength));
  files.add("F.LSF", std::vector<std::uint8_t>(data + 2 + indexLength, data + size));
  std::unique_ptr<SegmentReader> reader;
  if (!SegmentReader::openByName(files, "f", reader).ok()) return 0;
  testing::StringSink info;
  writeInfoReport(*reader, info);
  require(endsWith(info.text, "\n"));
  checkWriter<GeoJsonExport>(*reader, "\n]}\n");
  checkWriter<CsvExport>(*reader, "\n");
  checkWriter<SvgPicture>(*reader, "</svg>\n");
  return 0;
}
