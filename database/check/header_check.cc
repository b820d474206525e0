/*
 * Turns the header into findings and into the facts that later checks rely on. checkFiles
 * classifies the header, notes in state.facts which counts are sound, and deals out the list
 * headerFindings built: errors at once, warnings held in staleFindings. checkCorners reports
 * corners that form no rectangle and sets the box the points are tested against. checkHeaderLast
 * comes after the segments, since it reads the expectedNext that the last checkEntry left.
 */
#include "database/check/header_check.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "database/format/count_text.h"
#include "database/format/records.h"
#include "database/format/shortest_number.h"

namespace talvik {
namespace {

std::string countFaultText(const char* name, const HeaderCount& count) {
  const std::string text = std::string(name) + " " + shortestText(count.stored);
  switch (count.fault) {
    case CountFault::kNotWhole:
      return text + " is not a whole number";
    case CountFault::kNegative:
      return text + " is negative";
    case CountFault::kBeyondExact:
      return text + kBeyondExactReason;
    case CountFault::kBelowHeader:
      return text + " is below " + std::to_string(kHeaderRecords) +
             ", the records ahead of the points";
    // The other reasons follow name and value, as in "segment count 2.5 is not a whole number";
    // here the "is" stands between the two: "point header count is 4, not 5".
    case CountFault::kNotFive:
      return std::string(name) + " is " + shortestText(count.stored) + ", not " +
             std::to_string(kHeaderRecords);
    case CountFault::kNone:
      break;
  }
  return text;
}

Finding staleWarning(const std::string& file, const RecordRun& run, const std::string& behind) {
  return {Severity::kWarning, file, run.first, run.last,
          "stale records behind the header's " + behind + ", left by an older, longer data base"};
}

}  // namespace

const char* const kProvisionalHeaderText =
    "provisional header (0 segments, last point record 5) in front of further records";
const char* const kProvisionalHeaderReason =
    "the run that wrote it did not finish, or an empty data base was written over an older one";
const char* const kNoSegmentsReason =
    "an empty grid, or a run that stopped before its first segment (the files cannot tell them "
    "apart)";

std::string indexShortText(const HeaderClass& header) {
  return countText(header.indexRecords, "record") + " " + isOrAre(header.indexRecords) +
         " too few for the header's " + countText(shortestText(header.segments.stored), "segment");
}

std::string coordinatesShortText(const HeaderClass& header) {
  return countText(header.coordinateRecords, "record") + " " + isOrAre(header.coordinateRecords) +
         " too few for the header's last point record " +
         shortestText(header.lastPoint.stored);
}

std::vector<Finding> headerFindings(const HeaderClass& header, const DatabaseFiles& files) {
  std::vector<Finding> findings;
  // The one record number serves as first and last of the finding; 0 means the file as a whole.
  auto error = [&](const std::string& file, std::uint64_t record, std::string text) {
    findings.push_back({Severity::kError, file, record, record, std::move(text)});
  };
  if (header.indexSpareBytes != 0) {
    error(files.indexName, 0,
          countText(files.indexBytes, "byte") + " " + isOrAre(files.indexBytes) +
              " not a whole number of 20-byte records");
  }
  if (header.coordinateSpareBytes != 0) {
    error(files.coordinateName, 0,
          countText(files.coordinateBytes, "byte") + " " + isOrAre(files.coordinateBytes) +
              " not a whole number of 16-byte records");
  }
  // For files that are no data base the length errors above are the whole answer; the counts are
  // not judged.
  if (header.kind == HeaderKind::kNotDataBase) return findings;
  const std::string segmentsText = shortestText(header.segments.stored);
  const std::string lastText = shortestText(header.lastPoint.stored);
  if (!header.segments.sound()) error(files.indexName, 1, countFaultText("segment count", header.segments));
  if (!header.pointHeader.sound()) {
    error(files.indexName, 1, countFaultText("point header count", header.pointHeader));
  }
  if (!header.lastPoint.sound()) {
    error(files.indexName, 1, countFaultText("last point record", header.lastPoint));
  }
  // A header without segments whose last point record is 20 has records 6 to 20 reported as
  // unused. checkHeaderLast leaves this case alone, so it is told once.
  if (header.pointsWithoutSegments) {
    error(files.indexName, 1,
          unusedRecords(kFirstPointRecord, header.lastPoint.value, "behind the last segment"));
  }
  if (header.indexShort) error(files.indexName, 0, indexShortText(header));
  if (header.coordinatesShort) error(files.coordinateName, 0, coordinatesShortText(header));
  if (header.provisional) {
    error(files.indexName, 1,
          std::string(kProvisionalHeaderText) + ": incomplete: " + kProvisionalHeaderReason);
    // Returning here keeps the warnings about stale records and missing segments from being added
    // to the provisional header's error.
    return findings;
  }
  if (!header.indexStale.empty()) {
    findings.push_back(staleWarning(files.indexName, header.indexStale, countText(segmentsText, "segment")));
  }
  if (!header.coordinateStale.empty()) {
    findings.push_back(staleWarning(files.coordinateName, header.coordinateStale,
                                    "last point record " + lastText));
  }
  if (header.kind == HeaderKind::kEmpty) {
    findings.push_back({Severity::kWarning, files.indexName, 1, 1,
                        std::string("no segments: ") + kNoSegmentsReason});
  }
  return findings;
}

void checkFiles(CheckState& state) {
  const HeaderClass header = classifyHeader(state.header, state.files);
  HeaderFacts& facts = state.facts;
  facts.countOk = header.segments.sound();
  facts.lastOk = header.lastPoint.sound();
  // Set even when the count is unsound, so lastOk has to be tested before this value is used, as
  // checkEntry and checkHeaderLast do.
  facts.headerLast = static_cast<double>(header.lastPoint.value);
  for (Finding& finding : headerFindings(header, state.files)) {
    if (finding.severity == Severity::kError) {
      state.error(finding.file, finding.firstRecord, finding.lastRecord, std::move(finding.text));
    } else {
      state.staleFindings.push_back(std::move(finding));
    }
  }
}

void checkHeaderLast(CheckState& state, std::uint64_t checked) {
  const HeaderFacts& facts = state.facts;
  // Speaks up only when the walk covered exactly the segments the header counts and the last entry
  // was sound (expectedNext not 0); otherwise the end of the points is not known. If the last
  // segment ends at record 80, expectedNext is 81, and a header naming 83 leaves records 81 to 83
  // unused.
  if (facts.lastOk && facts.countOk && checked != 0 &&
      static_cast<double>(checked) == state.header.segmentCount && state.expectedNext != 0 &&
      static_cast<double>(state.expectedNext - 1) < facts.headerLast) {
    state.indexError(1, unusedRecords(state.expectedNext, recordOf(facts.headerLast),
                                      "behind the last segment"));
  }
}

void checkCorners(CheckState& state) {
  // The corners are stored in this order, north-west, south-west, south-east, north-east, and a
  // swap here would put the wrong names and values into the messages.
  const auto& [nw, sw, se, ne] = state.header.corners;
  const std::string& file = state.files.coordinateName;
  // The corners are records 2 up to the last header record.
  auto notRectangle = [&](const std::string& why) {
    state.error(file, 2, kHeaderRecords, "the corners are no rectangle: " + why);
  };
  // The flag from cornerShape alone decides; x and y are only shown in the message.
  auto differ = [&](bool differs, const char* a, const char* b, const char* what, double x,
                    double y) {
    if (!differs) return;
    notRectangle(std::string("the ") + a + " and " + b + " corners differ in " + what + " (" +
                 shortestText(x) + " and " + shortestText(y) + ")");
  };
  // The six tests below stand apart from each other, so one set of corners can give several
  // errors.
  const CornerShape shape = cornerShape(state.header.corners);
  differ(shape.northLatitudes, "north-west", "north-east", "latitude", nw.latitude, ne.latitude);
  differ(shape.southLatitudes, "south-west", "south-east", "latitude", sw.latitude, se.latitude);
  differ(shape.westLongitudes, "north-west", "south-west", "longitude", nw.longitude, sw.longitude);
  differ(shape.eastLongitudes, "south-east", "north-east", "longitude", se.longitude, ne.longitude);
  if (shape.northBelowSouth) {
    notRectangle("the northern corners (latitude " + shortestText(nw.latitude) +
                 ") lie south of the southern ones (latitude " + shortestText(sw.latitude) + ")");
  }
  if (shape.eastBelowWest) {
    notRectangle("the eastern corners (longitude " + shortestText(se.longitude) +
                 ") lie west of the western ones (longitude " + shortestText(sw.longitude) + ")");
  }
  // The box is set even when the corners are no rectangle, because checkPoints holds each point
  // against it; this has to run before the first points are checked.
  state.facts.box = boxOfCorners(state.header.corners);
  // Corner 0 is record 2 and corner 3 is record 5, hence i + 2.
  for (std::uint64_t i = 0; i < 4; ++i) state.rangeWarnings(state.header.corners[i], i + 2);
}

}  // namespace talvik
