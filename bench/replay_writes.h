// The bare baseline of the graticule benchmark: the positioned writes a
// generator run makes, captured beforehand from the files it wrote, replayed
// with nothing but pwrite in a loop.
#ifndef TALVIK_BENCH_REPLAY_WRITES_H_
#define TALVIK_BENCH_REPLAY_WRITES_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/grid_check.h"

namespace talvik::bench {

struct PositionedWrite {
  const std::uint8_t* bytes;
  std::uint32_t offset;
  std::uint8_t file;    // 0 index, 1 coordinates
  std::uint8_t length;  // 20 or 16
};

// The two files of a finished data base, held in memory, and the writes
// that produced them.
struct CapturedRun {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> coordinates;
  std::array<std::uint8_t, 20> provisionalHeader{};  // the first index header written
  std::vector<PositionedWrite> writes;
};

// Reads both files back and lists the writes of the run in the generator's
// order: headers, each segment's points then its entry, headers again. The
// segment sizes come from the grid's shape. Returns false when a file cannot
// be read or does not have the length the shape gives.
bool captureRun(const std::string& indexPath, const std::string& coordinatesPath,
                const GridShape& shape, CapturedRun& run);

// Removes both files, creates them afresh and makes every write of `run`
// with one pwrite each. Returns the seconds taken, or a negative value when
// a write fails.
double replayWrites(const std::string& indexPath, const std::string& coordinatesPath,
                    const CapturedRun& run);

}  // namespace talvik::bench

#endif  // TALVIK_BENCH_REPLAY_WRITES_H_
