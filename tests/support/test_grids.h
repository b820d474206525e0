// Small grids with their exact shapes, shared by the tests of the check and
// of the generator: the worked example, ranges that are not a multiple of
// their spacing, equal bounds, negative spacings and the points of a
// parallel piece for various longitude spacings.
#ifndef TALVIK_TESTS_SUPPORT_TEST_GRIDS_H_
#define TALVIK_TESTS_SUPPORT_TEST_GRIDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "grid/grid_spec.h"

namespace talvik::test_support {

constexpr ArcSeconds arcMinutes(int degrees, int minutes = 0) {
  return (degrees * 60 + minutes) * 60;
}

struct SampleGrid {
  std::string label;
  GridSpec spec;
  std::int64_t meridians;
  std::int64_t piecesPerMeridian;
  std::int64_t parallels;
  std::int64_t piecesPerParallel;
  std::int64_t pointsPerPiece;  // 0 without parallel pieces
  std::int64_t segmentCount;
  std::int64_t lastPointRecord;
};

// 40N to 41N, 106W to 105W, both spacings 30 minutes, code 5, title GRID1.
inline GridSpec workedExample() {
  GridSpec spec;
  spec.title = "GRID1           ";
  spec.segmentCode = 5.0F;
  spec.south = arcMinutes(40);
  spec.north = arcMinutes(41);
  spec.latStep = arcMinutes(0, 30);
  spec.west = -arcMinutes(106);
  spec.east = -arcMinutes(105);
  spec.lonStep = arcMinutes(0, 30);
  return spec;
}

inline GridSpec withBox(ArcSeconds south, ArcSeconds north, ArcSeconds latStep, ArcSeconds west,
                        ArcSeconds east, ArcSeconds lonStep) {
  GridSpec spec = workedExample();
  spec.south = south;
  spec.north = north;
  spec.latStep = latStep;
  spec.west = west;
  spec.east = east;
  spec.lonStep = lonStep;
  return spec;
}

// One parallel at the equator, two pieces of lonStep from longitude 0.
inline SampleGrid twoPiecesOf(ArcSeconds lonStep, std::int64_t points) {
  return {"lonStep " + std::to_string(lonStep), withBox(0, 0, 1800, 0, 2 * lonStep, lonStep),
          3, 0, 1, 2, points, 2, 5 + 2 * points};
}

inline std::vector<SampleGrid> sampleGrids() {
  const ArcSeconds s40 = arcMinutes(40), n41 = arcMinutes(41), half = arcMinutes(0, 30);
  const ArcSeconds w106 = -arcMinutes(106), e105 = -arcMinutes(105);
  return {
      {"worked example", workedExample(), 3, 2, 3, 2, 11, 12, 83},
      {"north 41 40", withBox(s40, arcMinutes(41, 40), half, w106, e105, half), 3, 3, 4, 2, 11,
       17, 111},
      {"east 104 20", withBox(s40, n41, half, w106, -arcMinutes(104, 20), half), 4, 2, 3, 3, 11,
       17, 120},
      {"north 40 20", withBox(s40, arcMinutes(40, 20), half, w106, e105, half), 3, 0, 1, 2, 11, 2,
       27},
      {"south = north", withBox(s40, s40, half, w106, e105, half), 3, 0, 1, 2, 11, 2, 27},
      {"west = east", withBox(s40, n41, half, w106, w106, half), 1, 2, 3, 0, 0, 2, 9},
      {"both equal", withBox(s40, s40, half, w106, w106, half), 1, 0, 1, 0, 0, 0, 5},
      {"latStep < 0", withBox(s40, n41, -half, w106, e105, half), 3, 0, 0, 0, 0, 0, 5},
      {"latStep < 0, south = north", withBox(s40, s40, -half, w106, e105, half), 3, 0, 1, 2, 11,
       2, 27},
      {"lonStep < 0", withBox(s40, n41, half, w106, e105, -half), 0, 0, 3, 0, 0, 0, 5},
      {"lonStep < 0, west = east", withBox(s40, n41, half, w106, w106, -half), 1, 2, 3, 0, 0, 2,
       9},
      {"both < 0", withBox(s40, n41, -half, w106, e105, -half), 0, 0, 0, 0, 0, 0, 5},
      {"both < 0, both equal", withBox(s40, s40, -half, w106, w106, -half), 1, 0, 1, 0, 0, 0, 5},
      twoPiecesOf(1800, 11),
      twoPiecesOf(1805, 11),
      twoPiecesOf(1795, 10),
      twoPiecesOf(1815, 10),
      twoPiecesOf(35, 9),
      twoPiecesOf(15, 8),
      twoPiecesOf(6, 7),
      twoPiecesOf(11, 12),
      twoPiecesOf(14, 15),
      twoPiecesOf(22, 12),
      twoPiecesOf(25, 13),
      twoPiecesOf(34, 12),
      twoPiecesOf(45, 12),
      twoPiecesOf(46, 10),
  };
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_TEST_GRIDS_H_
