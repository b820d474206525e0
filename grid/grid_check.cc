#include "grid/grid_check.h"

#include <cstdint>
#include <limits>

#include "grid/stepping_rule.h"

namespace talvik {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max();

constexpr bool fitsInt32(std::int64_t value) { return value >= kInt32Min && value <= kInt32Max; }

// a * b for counts that are never negative, held at kSaturated when the
// product would not fit.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b) {
  if (a != 0 && b > kSaturated / a) return kSaturated;
  return a * b;
}

std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

// One counted loop walked by the stepping rule, in exact integers.
struct LoopWalk {
  std::int64_t passes = 0;
  bool endless = false;  // step 0 with a first test that passes
  bool wraps = false;    // the counter's last step leaves the 32-bit range
  std::int64_t lastCounter = 0;  // the counter of the last pass (passes > 0)
};

// REQUIRES: start, limit and step are in the signed 32-bit range.
LoopWalk walkLoop(std::int64_t start, std::int64_t limit, std::int64_t step) {
  LoopWalk walk;
  if (step == 0) {
    walk.endless = start <= limit;
    return walk;
  }
  const std::int64_t span = step > 0 ? limit - start : start - limit;
  if (span < 0) return walk;  // the first test fails: no pass, no step
  const std::int64_t size = step > 0 ? step : -step;
  walk.passes = span / size + 1;
  walk.lastCounter = start + (walk.passes - 1) * step;
  // Every counter value up to the last pass lies between start and limit;
  // only the step after the last pass can leave the range, and a wrapped
  // counter would pass the test again and never end the loop.
  walk.wraps = !fitsInt32(walk.lastCounter + step);
  return walk;
}

// The meridian pass: x from west to east, along each meridian y from south
// to north - latStep. Each pass also forms y + latStep, whose largest value
// is the counter's step after the last pass, so the walk covers it.
void walkMeridianPass(const GridSpec& spec, GridShape& shape) {
  const LoopWalk across = walkLoop(spec.west, spec.east, spec.lonStep);
  shape.inRange = shape.inRange && !across.wraps;
  shape.meridians = across.passes;
  if (across.passes == 0) return;
  const std::int64_t limit = std::int64_t{spec.north} - spec.latStep;
  if (!fitsInt32(limit)) {
    shape.inRange = false;
    return;
  }
  const LoopWalk along = walkLoop(spec.south, limit, spec.latStep);
  shape.inRange = shape.inRange && !along.wraps;
  shape.piecesPerMeridian = along.passes;
}

// The parallel pass: y from south to north, along each parallel x from west
// to east - lonStep, within each piece z from x to x + lonStep by pointStep.
// x + lonStep is at most the x counter's step after its last pass.
void walkParallelPass(const GridSpec& spec, GridShape& shape) {
  const LoopWalk up = walkLoop(spec.south, spec.north, spec.latStep);
  shape.inRange = shape.inRange && !up.wraps;
  shape.parallels = up.passes;
  if (up.passes == 0) return;
  const std::int64_t limit = std::int64_t{spec.east} - spec.lonStep;
  if (!fitsInt32(limit)) {
    shape.inRange = false;
    return;
  }
  const LoopWalk along = walkLoop(spec.west, limit, spec.lonStep);
  shape.inRange = shape.inRange && !along.wraps;
  shape.piecesPerParallel = along.passes;
  if (along.passes == 0 || along.wraps) return;
  const std::int64_t pointStep = pointStepFor(spec.lonStep);
  // The point loops of all pieces differ only by their start; the extreme
  // counters belong to the first and the last piece.
  for (const std::int64_t x : {std::int64_t{spec.west}, along.lastCounter}) {
    const LoopWalk points = walkLoop(x, x + spec.lonStep, pointStep);
    shape.endlessPointLoop = shape.endlessPointLoop || points.endless;
    shape.inRange = shape.inRange && !points.wraps;
    shape.pointsPerPiece = points.passes;
  }
}

}  // namespace

GridShape shapeOfGrid(const GridSpec& spec) {
  GridShape shape;
  walkMeridianPass(spec, shape);
  walkParallelPass(spec, shape);
  const std::int64_t meridianPieces = saturatingProduct(shape.meridians, shape.piecesPerMeridian);
  const std::int64_t parallelPieces = saturatingProduct(shape.parallels, shape.piecesPerParallel);
  shape.segmentCount = saturatingSum(meridianPieces, parallelPieces);
  shape.lastPointRecord =
      saturatingSum(kHeaderRecords,
                    saturatingSum(saturatingProduct(2, meridianPieces),
                                  saturatingProduct(shape.pointsPerPiece, parallelPieces)));
  return shape;
}

GridRefusal checkGridSpec(const GridSpec& spec) {
  const GridShape shape = shapeOfGrid(spec);
  if (!shape.inRange) return GridRefusal::kArithmeticRange;
  if (shape.endlessPointLoop) return GridRefusal::kPointStepTooSmall;
  // The index file holds segmentCount + 1 records. Each segment has at least
  // two points, so the coordinate file's limit is met first; both are kept.
  constexpr auto kLastRecord = static_cast<std::int64_t>(kMaxRecordNumber);
  if (shape.lastPointRecord > kLastRecord || shape.segmentCount >= kLastRecord) {
    return GridRefusal::kTooManyRecords;
  }
  return GridRefusal::kNone;
}

}  // namespace talvik
