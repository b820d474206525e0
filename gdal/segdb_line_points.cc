#include "gdal/segdb_line_points.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "database/segments/point_records.h"

namespace talvik {

ReadStatus LinePoints::read(SegmentReader& reader, const SegmentEntry& entry) {
  count_ = 0;
  const LineForm form = lineFormOf(entry);
  const std::uint64_t named = pointCount(entry) + (form == LineForm::kPointTwice ? 1 : 0);
  std::size_t count = 0;
  PointRecords records;
  ReadStatus status;
  while ((status = reader.readPointRecords(records)).ok() && !records.empty()) {
    const std::size_t needed = count + records.count;
    if (needed > scratch_.size()) {
      const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(
          named, std::max<std::uint64_t>(needed, 2 * std::uint64_t{scratch_.size()})));
      try {
        scratch_.resize(room);
      } catch (const std::bad_alloc&) {
        return ReadStatus::noMemory(reader.files().coordinateName,
                                    static_cast<std::uint64_t>(entry.firstPointRecord) + count,
                                    entry.segment);
      }
    }
    OGRRawPoint* const to = scratch_.data() + count;
    decodeLongitudeLatitude(records, [to](std::size_t i, double longitude, double latitude) {
      to[i].x = longitude;
      to[i].y = latitude;
    });
    count = needed;
  }
  if (!status.ok()) return status;
  if (form == LineForm::kPointTwice && count == 1) {
    if (scratch_.size() < 2) scratch_.resize(2);
    scratch_[count++] = scratch_[0];
  }
  count_ = count;
  return {};
}

void LinePoints::mergeInto(OGREnvelope& box) const {
  for (std::size_t i = 0; i < count_; ++i) box.Merge(scratch_[i].x, scratch_[i].y);
}

void LinePoints::trim() {
  if (scratch_.size() > kKept) {
    std::vector<OGRRawPoint>().swap(scratch_);
    count_ = 0;
  }
}

}  // namespace talvik
