#include "bench/replay_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

namespace talvik::bench {
namespace {

constexpr std::uint8_t kIndexFile = 0;
constexpr std::uint8_t kCoordinateFile = 1;

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

bool captureRun(const std::string& indexPath, const std::string& coordinatesPath,
                const GridShape& shape, CapturedRun& run) {
  if (!readFile(indexPath, run.index) || !readFile(coordinatesPath, run.coordinates)) return false;
  if (run.index.size() != static_cast<std::size_t>(shape.segmentCount + 1) * 20 ||
      run.coordinates.size() != static_cast<std::size_t>(shape.lastPointRecord) * 16) {
    return false;
  }
  // The provisional header holds segment count 0 and pointHeaderCount (5)
  // twice, as the final header's middle field shows it.
  std::copy_n(run.index.begin(), 20, run.provisionalHeader.begin());
  std::fill_n(run.provisionalHeader.begin(), 4, std::uint8_t{0});
  std::copy_n(run.index.begin() + 4, 4, run.provisionalHeader.begin() + 8);

  auto& writes = run.writes;
  writes.clear();
  writes.reserve(static_cast<std::size_t>(shape.segmentCount + shape.lastPointRecord + 12));
  auto point = [&](std::size_t record) {
    const auto offset = static_cast<std::uint32_t>((record - 1) * 16);
    writes.push_back({run.coordinates.data() + offset, offset, kCoordinateFile, 16});
  };
  auto entry = [&](std::size_t record) {
    const auto offset = static_cast<std::uint32_t>((record - 1) * 20);
    writes.push_back({run.index.data() + offset, offset, kIndexFile, 20});
  };
  auto headers = [&](const std::uint8_t* indexHeader) {
    writes.push_back({indexHeader, 0, kIndexFile, 20});
    for (std::size_t record = 1; record <= 5; ++record) point(record);
  };
  headers(run.provisionalHeader.data());
  const auto meridianPieces = static_cast<std::size_t>(shape.meridians * shape.piecesPerMeridian);
  std::size_t record = 6;
  for (std::size_t segment = 1; segment <= static_cast<std::size_t>(shape.segmentCount);
       ++segment) {
    const auto points = segment <= meridianPieces ? 2 : static_cast<std::size_t>(shape.pointsPerPiece);
    for (std::size_t i = 0; i < points; ++i) point(record++);
    entry(segment + 1);
  }
  headers(run.index.data());
  return true;
}

double replayWrites(const std::string& indexPath, const std::string& coordinatesPath,
                    const CapturedRun& run) {
  ::unlink(indexPath.c_str());
  ::unlink(coordinatesPath.c_str());
  const auto start = std::chrono::steady_clock::now();
  const int files[2] = {::open(indexPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666),
                        ::open(coordinatesPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
  bool failed = files[0] < 0 || files[1] < 0;
  for (const PositionedWrite& w : run.writes) {
    if (failed) break;
    failed = ::pwrite(files[w.file], w.bytes, w.length, w.offset) != w.length;
  }
  ::close(files[1]);
  ::close(files[0]);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return failed ? -1.0 : elapsed.count();
}

}  // namespace talvik::bench
