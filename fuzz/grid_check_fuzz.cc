// Fuzz target: the shape and the refusal of random grids that meet the
// check's REQUIRES (north >= south, east >= west, steps not 0), with boxes
// placed anywhere or close to the ends of the 32-bit range.
//
// Small grids are also walked literally, in 64-bit integers, and the
// accepted ones among them generated into memory and read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "database/format/records.h"
#include "database/segments/segment_writer.h"
#include "fuzz/fuzz_check.h"
#include "grid/graticule.h"
#include "grid/grid_check.h"
#include "grid/stepping_rule.h"
#include "tests/support/decoded_database.h"
#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using fuzz::require;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kWalkBudget = 20'000;  // loop passes walked at most
constexpr std::int64_t kMostGeneratedRecords = 1'000;

void placeRange(FuzzedDataProvider& in, ArcSeconds& low, ArcSeconds& high) {
  const auto span = in.ConsumeIntegralInRange<std::int32_t>(0, 5000);
  const auto shift = in.ConsumeIntegralInRange<std::int32_t>(0, 5000);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      low = in.ConsumeIntegral<ArcSeconds>();
      high = in.ConsumeIntegral<ArcSeconds>();
      if (low > high) std::swap(low, high);
      return;
    case 1: low = static_cast<ArcSeconds>(kMin + shift); break;
    case 2: low = shift - 2500; break;
    default: low = static_cast<ArcSeconds>(kMax - shift - span); break;
  }
  high = static_cast<ArcSeconds>(std::min<std::int64_t>(std::int64_t{low} + span, kMax));
}

ArcSeconds pickStep(FuzzedDataProvider& in) {
  ArcSeconds step = in.ConsumeBool() ? in.ConsumeIntegral<ArcSeconds>()
                                     : in.ConsumeIntegralInRange<ArcSeconds>(-200, 200);
  return step == 0 ? 1 : step;
}

// The generator's loops, walked in 64-bit integers: every limit, sum and
// step it forms is watched for leaving the 32-bit range, and the walk stops
// at the first that does. A point loop with step 0 is noted and left.
struct LiteralWalk {
  bool rangeFault = false;
  bool endlessPointLoop = false;
  bool tooLong = false;  // given up after kWalkBudget passes
  std::int64_t segments = 0;
  std::int64_t lastPointRecord = kHeaderRecords;
  std::int64_t passes = 0;

  // False once the walk must stop: `value` left the range or the budget is spent.
  bool go(std::int64_t value) {
    rangeFault = rangeFault || value < kMin || value > kMax;
    tooLong = tooLong || ++passes > kWalkBudget;
    return !rangeFault && !tooLong;
  }
};

bool runs(std::int64_t c, std::int64_t limit, std::int64_t step) {
  return step < 0 ? c >= limit : c <= limit;
}

void walkMeridians(const GridSpec& s, LiteralWalk& w) {
  for (std::int64_t x = s.west; runs(x, s.east, s.lonStep); x += s.lonStep) {
    const std::int64_t yLimit = std::int64_t{s.north} - s.latStep;
    if (!w.go(yLimit)) return;
    for (std::int64_t y = s.south; runs(y, yLimit, s.latStep); y += s.latStep) {
      if (!w.go(y + s.latStep)) return;
      ++w.segments;
      w.lastPointRecord += 2;
    }
    if (!w.go(x + s.lonStep)) return;
  }
}

void walkParallels(const GridSpec& s, LiteralWalk& w) {
  const std::int64_t pointStep = pointStepFor(s.lonStep);
  for (std::int64_t y = s.south; runs(y, s.north, s.latStep); y += s.latStep) {
    const std::int64_t xLimit = std::int64_t{s.east} - s.lonStep;
    if (!w.go(xLimit)) return;
    for (std::int64_t x = s.west; runs(x, xLimit, s.lonStep); x += s.lonStep) {
      const std::int64_t zLimit = x + s.lonStep;
      if (!w.go(zLimit)) return;
      for (std::int64_t z = x; runs(z, zLimit, pointStep); z += pointStep) {
        if (pointStep == 0) {
          w.endlessPointLoop = true;
          break;
        }
        if (!w.go(z + pointStep)) return;
        ++w.lastPointRecord;
      }
      ++w.segments;
      if (!w.go(x + s.lonStep)) return;
    }
    if (!w.go(y + s.latStep)) return;
  }
}

// Returns whether the grid was walked to its end.
bool checkAgainstLiteralWalk(const GridSpec& spec, GridRefusal refusal, const GridShape& shape) {
  LiteralWalk walk;
  walkMeridians(spec, walk);
  if (!walk.rangeFault && !walk.tooLong) walkParallels(spec, walk);
  if (walk.rangeFault) {
    require(refusal == GridRefusal::kArithmeticRange);
  } else if (walk.tooLong) {
    return false;
  } else if (walk.endlessPointLoop) {
    require(refusal == GridRefusal::kPointStepTooSmall);
  } else {
    require(refusal == GridRefusal::kNone);
    require(shape.segmentCount == walk.segments);
    require(shape.lastPointRecord == walk.lastPointRecord);
  }
  return true;
}

// An accepted grid small enough is generated and its files read back.
void checkGenerated(const GridSpec& spec, const GridShape& shape) {
  MemoryFileSystem files;
  SegmentWriter database(files);
  require(generateGraticule(database, "GRID1", spec).ok());
  require(database.closeDatabase().ok());
  const test_support::Bytes index = files.contents("GRID1.NDX");
  const test_support::Bytes coordinates = files.contents("GRID1.LSF");
  require(index.size() == static_cast<std::size_t>(shape.segmentCount + 1) * 20);
  require(coordinates.size() == static_cast<std::size_t>(shape.lastPointRecord) * 16);
  const test_support::DecodedDatabase db = test_support::decodeDatabase(index, coordinates);
  require(db.segmentCount == static_cast<double>(shape.segmentCount));
  require(db.lastPointRecord == static_cast<double>(shape.lastPointRecord));
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  FuzzedDataProvider in(data, size);
  GridSpec spec;
  spec.title = "FUZZED GRID     ";
  spec.segmentCode = 1.0F;
  placeRange(in, spec.south, spec.north);
  placeRange(in, spec.west, spec.east);
  spec.latStep = pickStep(in);
  spec.lonStep = pickStep(in);

  const GridShape shape = shapeOfGrid(spec);
  const GridRefusal refusal = checkGridSpec(spec);
  require(shape.segmentCount >= 0 && shape.lastPointRecord >= static_cast<std::int64_t>(kHeaderRecords));
  require((shape.pointsPerPiece >= 0 && shape.pointsPerPiece <= kMostPointsPerPiece) ||
          !shape.inRange || shape.endlessPointLoop);
  constexpr auto kLastRecord = static_cast<std::int64_t>(kMaxRecordNumber);
  switch (refusal) {
    case GridRefusal::kArithmeticRange: require(!shape.inRange); break;
    case GridRefusal::kPointStepTooSmall: require(shape.inRange && shape.endlessPointLoop); break;
    case GridRefusal::kTooManyRecords:
      require(shape.inRange && !shape.endlessPointLoop);
      require(shape.lastPointRecord > kLastRecord || shape.segmentCount >= kLastRecord);
      break;
    case GridRefusal::kNone:
      require(shape.inRange && !shape.endlessPointLoop);
      require(shape.lastPointRecord <= kLastRecord && shape.segmentCount < kLastRecord);
      break;
  }
  // Only grids whose loops are short are generated: passes that write
  // nothing (a parallel narrower than lonStep) take time too.
  const bool walked = checkAgainstLiteralWalk(spec, refusal, shape);
  if (walked && refusal == GridRefusal::kNone && shape.lastPointRecord <= kMostGeneratedRecords) {
    checkGenerated(spec, shape);
  }
  return 0;
}
