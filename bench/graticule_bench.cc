// Benchmark of the graticule generator against the bare file writes it makes.
//
//   graticule_bench [repetitions]
//     Writes the largest grid the check accepts (16,777,216 coordinate
//     records) through the generator and the POSIX file layer, then replays
//     the same positioned writes of the same bytes in a bare pwrite loop, and
//     prints both times, their ratio and the peak memory of the generator
//     run next to that of a 100-record grid.
//   graticule_bench --generate large|small DIR
//     One generator run into DIR; prints "seconds peak-kilobytes". Each grid
//     is generated in a process of its own, since peak memory only grows.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/replay_writes.h"
#include "database/posix_file_system.h"
#include "database/segment_database.h"
#include "grid/graticule.h"

namespace talvik::bench {
namespace {

// 400 meridians of 3,820 pieces and 3,821 parallels of 399 nine-point
// pieces (lonStep 35): exactly 16,777,216 coordinate records.
GridSpec largestGrid() {
  GridSpec spec;
  spec.title = "BENCH LARGEST   ";
  spec.segmentCode = 5.0F;
  spec.south = -3'438'000;
  spec.north = spec.south + 3820 * 1800;
  spec.latStep = 1800;
  spec.west = -381'600;
  spec.east = spec.west + 399 * 35;
  spec.lonStep = 35;
  return spec;
}

// 2 meridians of 8 pieces and 9 parallels of one seven-point piece: 100
// coordinate records.
GridSpec smallGrid() {
  GridSpec spec = largestGrid();
  spec.title = "BENCH SMALL     ";
  spec.north = spec.south + 8 * 1800;
  spec.east = spec.west + 6;
  spec.lonStep = 6;
  return spec;
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// User and system time of this process so far.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
  double wall = -1.0;
  double cpu = 0.0;
};

int generateOnce(const std::string& grid, const std::string& directory) {
  const GridSpec spec = grid == "large" ? largestGrid() : smallGrid();
  PosixFileSystem files;
  SegmentDatabase database(files);
  const double cpuStart = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const FailureCode generated = generateGraticule(database, directory + "/" + grid, spec);
  const FailureCode closed = database.closeDatabase();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (generated.failed() || closed.failed()) {
    std::fprintf(stderr, "generator failed: %d %d\n", generated.number(), closed.number());
    return 1;
  }
  std::printf("%.6f %.6f %ld\n", elapsed.count(), cpuSeconds() - cpuStart, peakKilobytes());
  return 0;
}

struct ChildRun {
  Timing time;
  long peakKilobytes = 0;
};

ChildRun runChild(const std::string& self, const std::string& grid, const std::string& dir) {
  const std::string command = "'" + self + "' --generate " + grid + " '" + dir + "'";
  ChildRun run;
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return run;
  if (std::fscanf(child, "%lf %lf %ld", &run.time.wall, &run.time.cpu, &run.peakKilobytes) != 3) {
    run.time.wall = -1.0;
  }
  if (::pclose(child) != 0) run.time.wall = -1.0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int benchmark(int repetitions) {
  char selfPath[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
  const char* tmp = std::getenv("TMPDIR");
  std::string dirTemplate = std::string(tmp != nullptr ? tmp : "/tmp") + "/graticule_bench.XXXXXX";
  if (length <= 0 || ::mkdtemp(dirTemplate.data()) == nullptr) return 1;
  const std::string self(selfPath), dir = dirTemplate;
  const std::string indexPath = dir + "/LARGE.NDX", coordinatesPath = dir + "/LARGE.LSF";

  const GridShape large = shapeOfGrid(largestGrid());
  if (checkGridSpec(largestGrid()) != GridRefusal::kNone ||
      checkGridSpec(smallGrid()) != GridRefusal::kNone || shapeOfGrid(smallGrid()).lastPointRecord != 100) {
    std::fprintf(stderr, "benchmark grids refused\n");
    return 1;
  }
  std::printf("largest grid: %lld segments, %lld coordinate records\n",
              static_cast<long long>(large.segmentCount),
              static_cast<long long>(large.lastPointRecord));

  const ChildRun small = runChild(self, "small", dir);
  std::vector<double> generatorWall, bareWall, generatorCpu, bareCpu;
  long largePeak = 0;
  CapturedRun captured;
  auto generate = [&](bool capture) {
    ::unlink(indexPath.c_str());
    ::unlink(coordinatesPath.c_str());
    const ChildRun run = runChild(self, "large", dir);
    if (run.time.wall < 0 || (capture && !captureRun(indexPath, coordinatesPath, large, captured))) {
      return Timing{};
    }
    largePeak = std::max(largePeak, run.peakKilobytes);
    return run.time;
  };
  auto replay = [&] {
    const double cpuStart = cpuSeconds();
    const double wall = replayWrites(indexPath, coordinatesPath, captured);
    return Timing{wall, cpuSeconds() - cpuStart};
  };
  for (int i = 0; i < repetitions; ++i) {
    // Alternating the order cancels what one run leaves behind for the next
    // (dirty pages being written back).
    Timing generator, bare;
    if (i % 2 == 0) {
      generator = generate(i == 0);
      bare = replay();
    } else {
      bare = replay();
      generator = generate(false);
    }
    if (generator.wall < 0 || bare.wall < 0) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    generatorWall.push_back(generator.wall);
    generatorCpu.push_back(generator.cpu);
    bareWall.push_back(bare.wall);
    bareCpu.push_back(bare.cpu);
    std::printf("run %d: generator %.3f s (cpu %.3f s), bare writes %.3f s (cpu %.3f s)\n", i + 1,
                generator.wall, generator.cpu, bare.wall, bare.cpu);
    std::fflush(stdout);
  }
  if (repetitions % 2 == 0) replay();  // the files checked below come from a replay
  CapturedRun replayed;
  const bool same = captureRun(indexPath, coordinatesPath, large, replayed) &&
                    replayed.index == captured.index &&
                    replayed.coordinates == captured.coordinates;
  std::printf("bare writes reproduce the generator's files: %s\n", same ? "yes" : "NO");

  const double generator = median(generatorWall), bare = median(bareWall);
  std::printf("median wall time: generator %.3f s, bare %.3f s, ratio %.4f (goal <= 1.05)\n",
              generator, bare, generator / bare);
  const double generatorCpuTime = median(generatorCpu), bareCpuTime = median(bareCpu);
  std::printf("median cpu time:  generator %.3f s, bare %.3f s, ratio %.4f\n", generatorCpuTime,
              bareCpuTime, generatorCpuTime / bareCpuTime);
  std::printf("peak memory: largest grid %ld KiB, 100-record grid %ld KiB, ratio %.4f "
              "(goal <= 1.10)\n",
              largePeak, small.peakKilobytes,
              static_cast<double>(largePeak) / static_cast<double>(small.peakKilobytes));
  ::unlink(indexPath.c_str());
  ::unlink(coordinatesPath.c_str());
  ::unlink((dir + "/SMALL.NDX").c_str());
  ::unlink((dir + "/SMALL.LSF").c_str());
  ::rmdir(dir.c_str());
  return same ? 0 : 1;
}

}  // namespace
}  // namespace talvik::bench

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--generate") {
    return talvik::bench::generateOnce(argv[2], argv[3]);
  }
  const int repetitions = argc == 2 ? std::atoi(argv[1]) : 3;
  return talvik::bench::benchmark(std::max(repetitions, 1));
}
