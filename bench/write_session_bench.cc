// Benchmark of the write session (database/segments/write_session.h)
// against the bare loop of the same records through the buffered file layer:
// what the session's bookkeeping (the box, the counts, the status) costs on
// the driver's write path.
//
//   write_session_bench [rounds] [DIR]
//     Writes 16,777,211 points (1,864,134 segments of 9 points) into DIR
//     (default $TMPDIR, else /tmp) both ways, in turns, each followed by its
//     commit, and prints every run, the medians and the session's ratio to
//     the bare loop, and the peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/files/buffered_file_system.h"
#include "database/files/posix_file_system.h"
#include "database/format/geo_box.h"
#include "database/segments/segment_writer.h"
#include "database/segments/segment_writing.h"
#include "database/segments/write_session.h"

namespace talvik::bench {
namespace {

constexpr std::size_t kSegments = 1'864'134;
constexpr std::size_t kPoints = 9;

std::array<GeoPoint, kPoints> pointsOf(std::size_t segment) {
  std::array<GeoPoint, kPoints> points{};
  for (std::size_t i = 0; i < kPoints; ++i) {
    points[i] = {static_cast<double>(segment % 1800) / 20.0 - 45.0,
                 static_cast<double>(i + segment / 1800) / 10.0 - 100.0};
  }
  return points;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double sessionRun(const std::string& dir) {
  PosixFileSystem files;
  std::remove((dir + "/SESSION.NDX").c_str());
  std::remove((dir + "/SESSION.LSF").c_str());
  const auto start = std::chrono::steady_clock::now();
  WriteSession session(files);
  if (session.create(dir + "/SESSION.NDX", "BENCH").failed()) std::abort();
  for (std::size_t s = 0; s < kSegments; ++s) {
    const auto points = pointsOf(s);
    if (session.add(points, 5.0F, 0.0F, 0.0F).failed()) std::abort();
  }
  if (session.commit().failed() || session.close().failed()) std::abort();
  return seconds(start);
}

double bareRun(const std::string& dir) {
  PosixFileSystem platform;
  BufferedFileSystem files(platform);
  std::remove((dir + "/BARE.NDX").c_str());
  std::remove((dir + "/BARE.LSF").c_str());
  const auto start = std::chrono::steady_clock::now();
  SegmentWriter writer(files);
  if (writer.openFiles(dir + "/BARE.NDX", dir + "/BARE.LSF").failed()) std::abort();
  if (writeProvisionalHeader(writer, "BENCH", CornerTable{}).failed()) std::abort();
  SegmentAppender appender(writer);
  std::optional<GeoBox> box;
  for (std::size_t s = 0; s < kSegments; ++s) {
    const auto points = pointsOf(s);
    if (appender.write(points, 5.0F, 0.0F, 0.0F).failed()) std::abort();
    mergeBox(box, boxOfPoints(points));
  }
  if (commitSegments(writer, appender.counts(), "BENCH", cornersOf(box)).failed()) std::abort();
  if (writer.closeDatabase().failed()) std::abort();
  return seconds(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace talvik::bench

int main(int argc, char** argv) {
  using namespace talvik::bench;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 2 ? argv[2] : tmp != nullptr ? tmp : "/tmp";
  std::vector<double> session, bare;
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(bareRun(dir));
    session.push_back(sessionRun(dir));
    std::printf("round %d: bare loop %.3f s, session %.3f s\n", round + 1, bare.back(),
                session.back());
  }
  std::printf("medians: bare loop %.3f s, session %.3f s, ratio %.3f\n", median(bare),
              median(session), median(session) / median(bare));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
  for (const char* name : {"/SESSION.NDX", "/SESSION.LSF", "/BARE.NDX", "/BARE.LSF"}) {
    std::remove((dir + name).c_str());
  }
  return 0;
}
