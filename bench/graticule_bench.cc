// Benchmark of the graticule generator against the bare system calls it makes.
//
//   graticule_bench [repetitions] [DIR...]
//     Writes the largest grid the check accepts (16,777,216 coordinate
//     records) into each DIR (default $TMPDIR, else /tmp) four ways, in
//     turns: through the generator and the POSIX file layer; the same with
//     the synchronisations turned off; and the bare loop of the same system
//     calls (captured in memory beforehand), with and without its
//     synchronisations. Prints every run, the medians, the generator's ratio
//     to the bare loop, what the synchronisations cost, and the peak memory
//     of the generator next to that of a 100-record grid. The user time the
//     generator spends beyond the bare loop's is also given round by round
//     (each generator run against the bare loop's run beside it), with the
//     median, the smallest and the largest share: the spread that one
//     figure has on a busy machine. The default is 7 rounds. The cost of the
//     synchronisations is given as the time spent inside them (fdatasync,
//     fsync) and as the difference of the medians with and without them.
//     Every run must leave the same two files.
//   graticule_bench --generate large|small DIR [--unsynced]
//     One generator run into DIR; prints "wall user system sync
//     peak-kilobytes" (seconds, the time spent in synchronisations, KiB).
//     Each run is a process of its own, since peak memory only grows.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measured_sync_file_system.h"
#include "bench/replay_writes.h"
#include "database/segments/segment_writer.h"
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

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

struct Timing {
  double wall = -1.0;  // negative when the run failed
  double user = 0.0;
  double system = 0.0;
  double sync = 0.0;  // of the wall time, inside synchronisations
  double cpu() const { return user + system; }
};

// Wall time from `start`, cpu time of this process since `before`.
Timing timingSince(std::chrono::steady_clock::time_point start, const rusage& before) {
  rusage now{};
  getrusage(RUSAGE_SELF, &now);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), seconds(now.ru_utime) - seconds(before.ru_utime),
          seconds(now.ru_stime) - seconds(before.ru_stime), 0.0};
}

int generateOnce(const std::string& grid, const std::string& directory, bool synced) {
  const GridSpec spec = grid == "large" ? largestGrid() : smallGrid();
  MeasuredSyncFileSystem files(synced);
  SegmentWriter database(files);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const FailureCode generated = generateGraticule(database, directory + "/" + grid, spec);
  const FailureCode closed = database.closeDatabase();
  const Timing time = timingSince(start, before);
  if (generated.failed() || closed.failed()) {
    std::fprintf(stderr, "generator failed: %d %d\n", generated.number(), closed.number());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %.6f %.6f %.6f %ld\n", time.wall, time.user, time.system, files.syncSeconds(),
              usage.ru_maxrss);
  return 0;
}

struct ChildRun {
  Timing time;
  long peakKilobytes = 0;
};

ChildRun runChild(const std::string& self, const std::string& grid, const std::string& dir,
                  bool synced) {
  const std::string command =
      "'" + self + "' --generate " + grid + " '" + dir + "'" + (synced ? "" : " --unsynced");
  ChildRun run;
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return run;
  if (std::fscanf(child, "%lf %lf %lf %lf %ld", &run.time.wall, &run.time.user,
                  &run.time.system, &run.time.sync, &run.peakKilobytes) != 5) {
    run.time.wall = -1.0;
  }
  if (::pclose(child) != 0) run.time.wall = -1.0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

enum Way { kGenerator, kGeneratorUnsynced, kFloor, kFloorUnsynced, kWayCount };
constexpr const char* kWayNames[kWayCount] = {"generator", "generator unsynced", "bare calls",
                                              "bare calls unsynced"};

struct Series {
  std::vector<double> wall, user, system, cpu, sync;
  void add(const Timing& t) {
    wall.push_back(t.wall);
    sync.push_back(t.sync);
    user.push_back(t.user);
    system.push_back(t.system);
    cpu.push_back(t.cpu());
  }
};

struct Setting {
  std::string self;
  const CapturedRun* captured = nullptr;
  long long records = 0;
  int repetitions = 1;
};

// Runs every way `repetitions` times in `parent` and prints the figures.
// Returns false when a run fails or leaves other files than the first.
bool benchmarkIn(const std::string& parent, const Setting& setting, long& largePeak) {
  std::string dirTemplate = parent + "/graticule_bench.XXXXXX";
  if (::mkdtemp(dirTemplate.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a folder in %s\n", parent.c_str());
    return false;
  }
  const std::string dir = dirTemplate;
  const std::string indexPath = dir + "/LARGE.NDX", coordinatesPath = dir + "/LARGE.LSF";
  std::printf("\nin %s:\n", dir.c_str());

  auto run = [&](Way way) {
    ::unlink(indexPath.c_str());
    ::unlink(coordinatesPath.c_str());
    if (way == kGenerator || way == kGeneratorUnsynced) {
      const ChildRun child = runChild(setting.self, "large", dir, way == kGenerator);
      largePeak = std::max(largePeak, child.peakKilobytes);
      return child.time;
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const ReplayTime replayed =
        replayCalls(indexPath, coordinatesPath, *setting.captured, way == kFloor);
    Timing time = timingSince(start, before);
    time.wall = replayed.seconds;
    time.sync = replayed.syncSeconds;
    return time;
  };

  std::array<Series, kWayCount> series;
  std::array<std::uint64_t, 2> firstFiles{};
  bool same = true;
  for (int i = 0; i < setting.repetitions; ++i) {
    // Reversing the order every other time cancels what one run leaves
    // behind for the next.
    for (int k = 0; k < kWayCount; ++k) {
      const Way way = static_cast<Way>(i % 2 == 0 ? k : kWayCount - 1 - k);
      const Timing time = run(way);
      if (time.wall < 0) {
        std::fprintf(stderr, "%s run %d failed\n", kWayNames[way], i + 1);
        return false;
      }
      series[way].add(time);
      const std::array<std::uint64_t, 2> files{fileDigest(indexPath), fileDigest(coordinatesPath)};
      if (i == 0 && k == 0) firstFiles = files;
      same = same && files == firstFiles && files[0] != 0 && files[1] != 0;
      std::printf("  run %d %-20s %8.3f s wall  %7.3f s user  %7.3f s system  %7.3f s in syncs\n",
                  i + 1, kWayNames[way], time.wall, time.user, time.system, time.sync);
      std::fflush(stdout);
    }
  }
  ::unlink(indexPath.c_str());
  ::unlink(coordinatesPath.c_str());
  ::rmdir(dir.c_str());

  std::printf("  every run left the same files: %s\n", same ? "yes" : "NO");
  std::printf("  medians:\n");
  for (int way = 0; way < kWayCount; ++way) {
    std::printf("    %-20s %8.3f s wall  %7.3f s user  %7.3f s system  %7.3f s cpu  "
                "%7.3f s in syncs\n",
                kWayNames[way], median(series[way].wall), median(series[way].user),
                median(series[way].system), median(series[way].cpu), median(series[way].sync));
  }
  const double generator = median(series[kGenerator].wall), floor = median(series[kFloor].wall);
  std::printf("  wall ratio generator / bare calls: %.4f (goal <= 1.05)\n", generator / floor);
  const double beyond = median(series[kGenerator].user) - median(series[kFloor].user);
  std::printf("  user time beyond the bare calls' (difference of the medians): %.3f s, %.2f %% "
              "of their cpu time\n",
              beyond, 100.0 * beyond / median(series[kFloor].cpu));
  // Each round's generator against the bare calls of the same round, which
  // ran next to it under the same load: the spread of these says how far
  // one figure can be trusted.
  auto paired = [&](const char* what, Way made, Way bare) {
    std::vector<double> shares;
    for (std::size_t i = 0; i < series[made].user.size(); ++i) {
      shares.push_back(100.0 * (series[made].user[i] - series[bare].user[i]) /
                       series[bare].cpu[i]);
    }
    const auto [low, high] = std::minmax_element(shares.begin(), shares.end());
    std::printf("  user time beyond the bare calls', %s, paired by round: median %.2f %% "
                "(min %.2f %%, max %.2f %%, %zu rounds; goal <= 2 %%)\n",
                what, median(shares), *low, *high, shares.size());
  };
  paired("synced", kGenerator, kFloor);
  paired("unsynced", kGeneratorUnsynced, kFloorUnsynced);
  auto syncCost = [&](const char* what, Way synced, Way unsynced) {
    const double with = median(series[synced].wall), inSyncs = median(series[synced].sync);
    const double difference = with - median(series[unsynced].wall);
    std::printf("  synchronisations in the %s: %.1f ms per run inside them, %.2f %% of a run of "
                "%lld coordinate records (%.3f s); difference of the medians %.1f ms, %.2f %%\n",
                what, 1000.0 * inSyncs, 100.0 * inSyncs / with, setting.records, with,
                1000.0 * difference, 100.0 * difference / with);
  };
  syncCost("generator", kGenerator, kGeneratorUnsynced);
  syncCost("bare calls", kFloor, kFloorUnsynced);
  return same;
}

std::string defaultFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int benchmark(int repetitions, std::vector<std::string> folders) {
  char selfPath[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
  if (length <= 0) return 1;
  if (folders.empty()) folders.push_back(defaultFolder());

  const GridShape large = shapeOfGrid(largestGrid());
  if (checkGridSpec(largestGrid()) != GridRefusal::kNone ||
      checkGridSpec(smallGrid()) != GridRefusal::kNone ||
      shapeOfGrid(smallGrid()).lastPointRecord != 100) {
    std::fprintf(stderr, "benchmark grids refused\n");
    return 1;
  }
  CapturedRun captured;
  if (!captureRun(largestGrid(), captured)) {
    std::fprintf(stderr, "the generator failed in memory\n");
    return 1;
  }
  std::array<long long, 3> calls{};
  for (const FileCall& call : captured.calls) ++calls[static_cast<std::size_t>(call.kind)];
  std::printf("largest grid: %lld segments, %lld coordinate records\n",
              static_cast<long long>(large.segmentCount),
              static_cast<long long>(large.lastPointRecord));
  std::printf("its file calls: %lld writes (%zu bytes), %lld file synchronisations, "
              "%lld directory synchronisation\n",
              calls[0], captured.bytes.size(), calls[1], calls[2]);

  const Setting setting{selfPath, &captured, static_cast<long long>(large.lastPointRecord),
                        repetitions};
  long largePeak = 0;
  bool same = true;
  for (const std::string& folder : folders) same = benchmarkIn(folder, setting, largePeak) && same;

  std::string smallDir = folders.front() + "/graticule_bench.XXXXXX";
  if (::mkdtemp(smallDir.data()) == nullptr) return 1;
  const ChildRun small = runChild(setting.self, "small", smallDir, true);
  ::unlink((smallDir + "/SMALL.NDX").c_str());
  ::unlink((smallDir + "/SMALL.LSF").c_str());
  ::rmdir(smallDir.c_str());
  std::printf("\npeak memory: largest grid %ld KiB, 100-record grid %ld KiB, ratio %.4f "
              "(goal <= 1.10)\n",
              largePeak, small.peakKilobytes,
              static_cast<double>(largePeak) / static_cast<double>(small.peakKilobytes));
  return same && small.time.wall >= 0 ? 0 : 1;
}

}  // namespace
}  // namespace talvik::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--generate") {
    return talvik::bench::generateOnce(args[1], args[2],
                                       args.size() == 3 || args[3] != "--unsynced");
  }
  const int repetitions = args.empty() ? 7 : std::atoi(args[0].c_str());
  const std::vector<std::string> folders(args.begin() + (args.empty() ? 0 : 1), args.end());
  return talvik::bench::benchmark(std::max(repetitions, 1), folders);
}
