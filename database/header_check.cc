/*
 * Compares the header values in a CheckState with the sizes of the two files and with each other,
 * adding findings to the state instead of stopping at the first. checkFiles also records which
 * header numbers are usable, and its later comparisons depend on that; checkCorners stores the box
 * of the corners. Neither needs a fact the other sets.
 */
#include "database/header_check.h"

#include <algorithm>
#include <string>

#include "database/records.h"
#include "database/shortest_number.h"

namespace talvik {
namespace {

void staleWarning(CheckState& state, const std::string& file, std::uint64_t first,
                  std::uint64_t last, const std::string& behind) {
  state.staleFindings.push_back({Severity::kWarning, file, first, last,
                                 "stale records behind the header's " + behind +
                                     ", left by an older, longer data base"});
}

}  // namespace

void checkFiles(CheckState& state) {
  const DatabaseFiles& files = state.files;
  HeaderFacts& facts = state.facts;
  const std::uint64_t indexRecords = files.indexRecords();
  const std::uint64_t coordinateRecords = files.coordinateRecords();
  // Records are numbered from 1, so the range 0, 0 names none of them: the finding concerns the
  // file as a whole.
  if (files.indexBytes % kIndexRecordLength != 0) {
    state.error(files.indexName, 0, 0,
                std::to_string(files.indexBytes) +
                    " bytes are not a whole number of 20-byte records");
  }
  if (files.coordinateBytes % kCoordinateRecordLength != 0) {
    state.error(files.coordinateName, 0, 0,
                std::to_string(files.coordinateBytes) +
                    " bytes are not a whole number of 16-byte records");
  }
  const float count = state.header.segmentCount;
  const float last = state.header.lastPointRecord;
  const std::string countText = shortestText(count), lastText = shortestText(last);
  if (!isWhole(count)) {
    state.indexError(1, "segment count " + countText + " is not a whole number");
  } else if (count < 0) {
    state.indexError(1, "segment count " + countText + " is negative");
  } else {
    facts.countOk = true;
  }
  if (state.header.pointHeaderCount != static_cast<float>(kHeaderRecords)) {
    state.indexError(1, "point header count is " + shortestText(state.header.pointHeaderCount) +
                            ", not 5");
  }
  if (!isWhole(last)) {
    state.indexError(1, "last point record " + lastText + " is not a whole number");
  } else if (last < static_cast<float>(kHeaderRecords)) {
    state.indexError(1, "last point record " + lastText +
                            " is below 5, the records ahead of the points");
  } else {
    facts.lastOk = true;
    facts.headerLast = static_cast<double>(last);
  }
  // The header takes record 1, so n segments need n + 1 records. The sum is taken in double
  // because in float 16777216 + 1 rounds back to 16777216.
  if (facts.countOk && static_cast<double>(count) + 1 > static_cast<double>(indexRecords)) {
    state.error(files.indexName, 0, 0,
                std::to_string(indexRecords) + " records are too few for the header's " +
                    countText + " segments");
  }
  if (facts.lastOk && facts.headerLast > static_cast<double>(coordinateRecords)) {
    state.error(files.coordinateName, 0, 0,
                std::to_string(coordinateRecords) +
                    " records are too few for the header's last point record " + lastText);
  }
  // These values also describe a complete empty data base of one index record and five coordinate
  // records, so only further records make them an error. The return keeps those records from being
  // reported again as stale.
  if (count == 0.0F && last == static_cast<float>(kHeaderRecords)) {
    if (indexRecords > 1 || coordinateRecords > kHeaderRecords) {
      state.indexError(1,
                       "provisional header (0 segments, last point record 5) in front of further "
                       "records: incomplete: the run that wrote it did not finish, or an empty "
                       "data base was written over an older one");
    }
    return;
  }
  if (facts.countOk && static_cast<double>(count) + 1 < static_cast<double>(indexRecords)) {
    // Ten segments fill index records 2 to 11, so the first stale one is 12, which is count + 2.
    // The cast is exact because countOk means whole and not negative, and the condition keeps the
    // count below the file's record count.
    staleWarning(state, files.indexName, static_cast<std::uint64_t>(count) + 2, indexRecords,
                 countText + " segments");
  }
  if (facts.lastOk && facts.headerLast < static_cast<double>(coordinateRecords)) {
    staleWarning(state, files.coordinateName, recordOf(facts.headerLast) + 1, coordinateRecords,
                 "last point record " + lastText);
  }
}

void checkCorners(CheckState& state) {
  const auto& [nw, sw, se, ne] = state.header.corners;
  const std::string& file = state.files.coordinateName;
  // The corners are records 2 up to the last header record.
  auto notRectangle = [&](const std::string& why) {
    state.error(file, 2, kHeaderRecords, "the corners are no rectangle: " + why);
  };
  // The comparison is exact, without a tolerance. Unequal values have different shortest texts, so
  // the message shows even a last-digit difference.
  auto differ = [&](const char* a, const char* b, const char* what, double x, double y) {
    if (x == y) return false;
    notRectangle(std::string("the ") + a + " and " + b + " corners differ in " + what + " (" +
                 shortestText(x) + " and " + shortestText(y) + ")");
    return true;
  };
  bool skew = differ("north-west", "north-east", "latitude", nw.latitude, ne.latitude);
  // The call stands left of || so that it runs, and reports its own pair, even when an earlier
  // pair differed.
  skew = differ("south-west", "south-east", "latitude", sw.latitude, se.latitude) || skew;
  skew = differ("north-west", "south-west", "longitude", nw.longitude, sw.longitude) || skew;
  skew = differ("south-east", "north-east", "longitude", se.longitude, ne.longitude) || skew;
  // Without skew both corners of a side share their latitude, so one stands for the two. Equal
  // north and south latitudes pass.
  if (!skew && nw.latitude < sw.latitude) {
    notRectangle("the northern corners (latitude " + shortestText(nw.latitude) +
                 ") lie south of the southern ones (latitude " + shortestText(sw.latitude) + ")");
  }
  if (!skew && se.longitude < sw.longitude) {
    notRectangle("the eastern corners (longitude " + shortestText(se.longitude) +
                 ") lie west of the western ones (longitude " + shortestText(sw.longitude) + ")");
  }
  Box& box = state.facts.box;
  box = {sw.latitude, nw.latitude, sw.longitude, se.longitude};
  // Skewed or reversed corners still give a box covering all four: with north-west at latitude 41
  // and north-east at 41.5, north starts at 41 and rises to 41.5.
  for (const GeoPoint& corner : state.header.corners) {
    box.south = std::min({box.south, corner.latitude});
    box.north = std::max({box.north, corner.latitude});
    box.west = std::min({box.west, corner.longitude});
    box.east = std::max({box.east, corner.longitude});
  }
  // Corner i is coordinate record i + 2, because the title is record 1.
  for (std::uint64_t i = 0; i < 4; ++i) state.rangeWarnings(state.header.corners[i], i + 2);
}

}  // namespace talvik
