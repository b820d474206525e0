/*
 * Builds the block-range index in one pass and answers box queries from it. Each added segment
 * goes into the open run, whose box grows in doubles; when a limit or a jump ends the run, the box
 * is rounded outwards to singles and merged into the box of its group. A query discards whole
 * groups first and tests only the runs of the others. The last run's box reaches the arrays
 * through finish(), so a query before that would miss it.
 */
#include "gdal/segdb_spatial_index.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace talvik {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::size_t kRunsPerGroup = 64;

// The largest single at or below `value`, and the smallest at or above it.
float singleBelow(double value) {
  // A double beyond the range of a single must not reach the cast, so such values get the nearest
  // bound that still lies on the right side.
  if (value < -static_cast<double>(FLT_MAX)) return -kInfinity;
  if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
  const auto single = static_cast<float>(value);
  // The cast rounds to nearest and can land above the value: 0.1 becomes about 0.1000000015, which
  // is then stepped down by one single.
  return static_cast<double>(single) > value ? std::nextafter(single, -kInfinity) : single;
}

float singleAbove(double value) {
  if (value > static_cast<double>(FLT_MAX)) return kInfinity;
  if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
  const auto single = static_cast<float>(value);
  return static_cast<double>(single) < value ? std::nextafter(single, kInfinity) : single;
}

}  // namespace

bool SegmentRunIndex::liesFar(const OGREnvelope& box) const {
  if (!runBox_.IsInit()) return false;  // no point yet
  // Compares width plus height. A run at x 0, y 16 to 20, followed by a piece at x 1, y 0 to 1,
  // gives 1 + 20 = 21 against 2 * (4 + 1) = 10, so it is far; the piece at x 0, y 20 to 21 gives 5
  // and stays.
  const double width = std::max(runBox_.MaxX, box.MaxX) - std::min(runBox_.MinX, box.MinX);
  const double height = std::max(runBox_.MaxY, box.MaxY) - std::min(runBox_.MinY, box.MinY);
  const double runSpan = (runBox_.MaxX - runBox_.MinX) + (runBox_.MaxY - runBox_.MinY);
  const double ownSpan = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  return width + height > 2 * (runSpan + ownSpan);
}

SegmentRunIndex::SegmentRunIndex(RunLimits limits) : limits_(limits) {}

void SegmentRunIndex::closeRun() {
  if (firsts_.empty() || !runBox_.IsInit()) return;  // nothing, or no point in it
  const RunBox own{singleBelow(runBox_.MinX), singleBelow(runBox_.MinY),
                   singleAbove(runBox_.MaxX), singleAbove(runBox_.MaxY)};
  boxes_.back() = own;
  RunBox& group = groupBoxes_.back();
  group.minX = std::min(group.minX, own.minX);
  group.minY = std::min(group.minY, own.minY);
  group.maxX = std::max(group.maxX, own.maxX);
  group.maxY = std::max(group.maxY, own.maxY);
}

bool SegmentRunIndex::add(std::uint64_t points, const OGREnvelope& box) {
  if (segments_ >= std::numeric_limits<std::uint32_t>::max()) return false;
  ++segments_;
  constexpr RunBox kEmpty{kInfinity, kInfinity, -kInfinity, -kInfinity};
  if (firsts_.empty() || segmentsInRun_ >= limits_.segments || pointsInRun_ >= limits_.points ||
      (points > 0 && segmentsInRun_ >= limits_.segmentsBeforeJump && liesFar(box))) {
    // Must come before the push_backs: closeRun() writes to the last entry of both box arrays,
    // which still belong to the old run.
    closeRun();
    if (firsts_.size() % kRunsPerGroup == 0) groupBoxes_.push_back(kEmpty);
    firsts_.push_back(static_cast<std::uint32_t>(segments_));
    boxes_.push_back(kEmpty);
    segmentsInRun_ = 0;
    pointsInRun_ = 0;
    runBox_ = OGREnvelope();
  }
  ++segmentsInRun_;
  pointsInRun_ += points;
  if (points > 0) runBox_.Merge(box);
  return true;
}

void SegmentRunIndex::finish() {
  closeRun();
  runBox_ = OGREnvelope();
  firsts_.shrink_to_fit();
  boxes_.shrink_to_fit();
  groupBoxes_.shrink_to_fit();
}

bool SegmentRunIndex::meets(const RunBox& box, const OGREnvelope& query) {
  // Written so that a comparison with a NaN keeps the box.
  return !(box.minX > box.maxX || box.maxX < query.MinX || box.maxY < query.MinY ||
           query.MaxX < box.minX || query.MaxY < box.minY);
}

std::vector<SegmentRange> SegmentRunIndex::rangesMeeting(const OGREnvelope& query) const {
  std::vector<SegmentRange> ranges;
  const std::size_t runs = boxes_.size();
  for (std::size_t group = 0; group < groupBoxes_.size(); ++group) {
    if (!meets(groupBoxes_[group], query)) continue;
    const std::size_t end = std::min(runs, (group + 1) * kRunsPerGroup);
    for (std::size_t run = group * kRunsPerGroup; run < end; ++run) {
      if (!meets(boxes_[run], query)) continue;
      const std::uint64_t first = firsts_[run];
      // A run ends just before the next one begins, and the last ends at the final segment: starts
      // 1, 3, 4 with 6 segments give 1-2, 3-3 and 4-6.
      const std::uint64_t last = run + 1 < runs ? firsts_[run + 1] - 1 : segments_;
      if (!ranges.empty() && ranges.back().last + 1 == first) {
        ranges.back().last = last;
      } else {
        ranges.push_back({first, last});
      }
    }
  }
  return ranges;
}

std::size_t SegmentRunIndex::memoryBytes() const {
  return firsts_.capacity() * sizeof(std::uint32_t) +
         (boxes_.capacity() + groupBoxes_.capacity()) * sizeof(RunBox);
}

}  // namespace talvik
