#include "gdal/segdb_line_points.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "database/segments/point_records.h"

namespace talvik {
namespace {

// The line's own point array, which GDAL keeps for its subclasses: a
// pointer to that member taken through one is good for every line.
struct LineArray : OGRLineString {
  static OGRRawPoint* of(OGRSimpleCurve& line) { return line.*(&LineArray::paoPoints); }
};

void decodeInto(const PointRecords& records, OGRRawPoint* to) {
  decodeLongitudeLatitude(records, [to](std::size_t i, double longitude, double latitude) {
    to[i].x = longitude;
    to[i].y = latitude;
  });
}

// Room for `count` points in `line`; false when there is no memory for them.
bool sized(OGRLineString& line, std::size_t count) {
  line.setNumPoints(static_cast<int>(count), FALSE);
  return static_cast<std::size_t>(line.getNumPoints()) == count;
}

}  // namespace

ReadStatus LinePoints::read(SegmentReader& reader, const SegmentEntry& entry,
                            OGRLineString& line) {
  const bool twice = lineFormOf(entry) == LineForm::kPointTwice;
  const std::uint64_t stored = pointCount(entry);
  const auto noMemory = [&](std::uint64_t at) {
    line.empty();
    return ReadStatus::noMemory(reader.files().coordinateName,
                                static_cast<std::uint64_t>(entry.firstPointRecord) + at,
                                entry.segment);
  };
  PointRecords records;
  ReadStatus status = reader.readPointRecords(records);
  if (!status.ok()) return status;
  if (records.count == stored) {
    // The whole segment in one block: straight into the line.
    if (!sized(line, stored + (twice ? 1 : 0))) return noMemory(0);
    OGRRawPoint* const to = LineArray::of(line);
    decodeInto(records, to);
    if (twice) to[1] = to[0];
    return {};
  }
  // Block after block into the scratch array, then into the line in one
  // call.
  const std::uint64_t named = stored + (twice ? 1 : 0);
  std::size_t count = 0;
  while (status.ok() && !records.empty()) {
    const std::size_t needed = count + records.count;
    if (needed > scratch_.size()) {
      const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(
          named, std::max<std::uint64_t>(needed, 2 * std::uint64_t{scratch_.size()})));
      try {
        scratch_.resize(room);
      } catch (const std::bad_alloc&) {
        return noMemory(count);
      }
    }
    decodeInto(records, scratch_.data() + count);
    count = needed;
    if (count >= stored) break;
    status = reader.readPointRecords(records);
  }
  if (!status.ok()) return status;
  if (twice && count == 1) {
    if (scratch_.size() < 2) scratch_.resize(2);
    scratch_[count++] = scratch_[0];
  }
  line.setPoints(static_cast<int>(count), scratch_.data());
  if (static_cast<std::size_t>(line.getNumPoints()) != count) return noMemory(0);
  // A segment far longer than most leaves no room behind.
  if (scratch_.size() > kKept) std::vector<OGRRawPoint>().swap(scratch_);
  return {};
}

}  // namespace talvik
