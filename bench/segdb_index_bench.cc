// Benchmark of the driver's spatial index (not a test; it prints figures):
// the run length of the block-range index chosen by measurement.
//
//   segdb_index_bench NAME [QUERIES]
//
// reads the data base NAME (NAME.NDX and NAME.LSF, e.g. the largest grid
// that bench/segdb_spatial_query.sh writes) once, as the driver's first
// spatial filter does, and keeps the box of every segment. Then, for runs of
// 8 to 1024 segments (that end early where the segments jump away, or
// not: column "jump", the segments a run holds before it may end so), it
// builds the index from those boxes and prints its
// memory and, for QUERIES (default 200) boxes of 0.2 by 0.2 degrees at
// random places inside the data base's extent: the time to find the runs
// that meet a box, the segments of those runs, and the time to read those
// segments back and test their boxes, as a pass under a spatial filter does.
// The same is done for the segments in a random order (a data base whose
// segments are scattered), where only the segments the index picks are
// counted: they are what a query would read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "database/files/posix_file_system.h"
#include "database/segments/segment_reader.h"
#include "gdal/segdb_spatial_index.h"

namespace talvik {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct SegmentBox {
  std::uint64_t points = 0;
  OGREnvelope box;
};

bool meets(const SegmentBox& segment, const OGREnvelope& query) {
  return segment.points > 0 && segment.box.Intersects(query);
}

struct Figures {
  double findMicroseconds = 0;   // mean time of rangesMeeting
  double segmentsRead = 0;       // mean segments in the ranges
  double readMilliseconds = 0;   // mean time to read them (in the files' order only)
  double hits = 0;               // mean segments that meet the box
};

// The box of segment k's points and their number, read a block at a time;
// false when the segment cannot be read.
bool boxOfSegment(SegmentReader& reader, std::uint64_t k, SegmentBox& found) {
  found = {};
  SegmentEntry entry;
  ReadStatus status = reader.readEntry(k, entry);
  std::span<const GeoPoint> block;
  while (status.ok() && (status = reader.readPoints(block)).ok() && !block.empty()) {
    for (const GeoPoint& p : block) found.box.Merge(p.longitude, p.latitude);
    found.points += block.size();
  }
  if (!status.ok()) found = {};
  return status.ok();
}

Figures measure(const SegmentRunIndex& index, const std::vector<SegmentBox>& boxes,
                const std::vector<OGREnvelope>& queries, SegmentReader* reader) {
  Figures figures;
  SegmentBox segment;
  for (const OGREnvelope& query : queries) {
    const Clock::time_point start = Clock::now();
    const std::vector<SegmentRange> ranges = index.rangesMeeting(query);
    figures.findMicroseconds += secondsSince(start) * 1e6;
    for (const SegmentRange& range : ranges) {
      figures.segmentsRead += static_cast<double>(range.last - range.first + 1);
      for (std::uint64_t k = range.first; k <= range.last; ++k) {
        figures.hits += meets(boxes[k - 1], query) ? 1 : 0;
      }
    }
    if (reader != nullptr) {
      const Clock::time_point readStart = Clock::now();
      std::uint64_t met = 0;
      for (const SegmentRange& range : ranges) {
        for (std::uint64_t k = range.first; k <= range.last; ++k) {
          if (!boxOfSegment(*reader, k, segment)) continue;
          met += segment.points != 0 && segment.box.Intersects(query) ? 1 : 0;
        }
      }
      figures.readMilliseconds += secondsSince(readStart) * 1e3;
      if (met == UINT64_MAX) std::puts("");  // keeps the reads
    }
  }
  const auto n = static_cast<double>(queries.size());
  figures.findMicroseconds /= n;
  figures.segmentsRead /= n;
  figures.readMilliseconds /= n;
  figures.hits /= n;
  return figures;
}

int run(const std::string& name, int queryCount) {
  PosixFileSystem files;
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, name, reader);
  if (!opened.ok()) {
    std::fprintf(stderr, "segdb_index_bench: %s\n", opened.message().c_str());
    return 2;
  }
  const std::uint64_t count = reader->segmentCount();
  std::vector<SegmentBox> boxes(count);
  OGREnvelope extent;
  const Clock::time_point start = Clock::now();
  for (std::uint64_t k = 1; k <= count; ++k) {
    SegmentBox& box = boxes[k - 1];
    boxOfSegment(*reader, k, box);
    if (box.points > 0) extent.Merge(box.box);
  }
  const double pass = secondsSince(start);
  const std::uint64_t fileBytes = reader->files().indexBytes + reader->files().coordinateBytes;
  std::printf("%s: %llu segments, %llu bytes in both files; one pass over every point %.3f s\n",
              name.c_str(), static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(fileBytes), pass);

  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> x(extent.MinX, std::max(extent.MinX, extent.MaxX - 0.2));
  std::uniform_real_distribution<double> y(extent.MinY, std::max(extent.MinY, extent.MaxY - 0.2));
  std::vector<OGREnvelope> queries(static_cast<std::size_t>(queryCount));
  for (OGREnvelope& query : queries) {
    query.MinX = x(random);
    query.MinY = y(random);
    query.MaxX = query.MinX + 0.2;
    query.MaxY = query.MinY + 0.2;
  }

  std::vector<std::uint64_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<SegmentBox> scattered(count);
  for (std::uint64_t k = 0; k < count; ++k) scattered[k] = boxes[order[k]];

  SegmentRunIndex driverIndex;
  for (const SegmentBox& box : boxes) driverIndex.add(box.points, box.box);
  driverIndex.finish();
  std::printf("the driver's index (default limits): %zu runs, %zu bytes, %.3f%% of the files\n",
              driverIndex.runs(), driverIndex.memoryBytes(),
              100.0 * static_cast<double>(driverIndex.memoryBytes()) /
                  static_cast<double>(fileBytes));
  std::printf("%d queries of 0.2 x 0.2 degrees; means per query\n", queryCount);
  std::printf("%8s %5s %6s %10s %9s | %9s %10s %9s %8s | %10s %8s\n", "run", "jump", "runs", "memory",
              "of files", "find us", "segments", "read ms", "hits", "scattered", "find us");
  const std::uint64_t never = UINT64_MAX;
  const std::pair<std::uint64_t, std::uint64_t> settings[] = {
      {8, never},  {16, never}, {32, never}, {64, never}, {128, never}, {256, never},
      {1024, never}, {32, 8},   {64, 8},     {64, 16},    {64, 32},     {128, 16}, {256, 16}};
  for (const auto& [length, beforeJump] : settings) {
    const RunLimits limits{length, RunLimits{}.points, beforeJump};
    SegmentRunIndex index(limits);
    SegmentRunIndex scatteredIndex(limits);
    for (std::uint64_t k = 0; k < count; ++k) {
      index.add(boxes[k].points, boxes[k].box);
      scatteredIndex.add(scattered[k].points, scattered[k].box);
    }
    index.finish();
    scatteredIndex.finish();
    const Figures own = measure(index, boxes, queries, reader.get());
    const Figures shuffled = measure(scatteredIndex, scattered, queries, nullptr);
    std::printf("%8llu %5s %6zu %10zu %8.3f%% | %9.1f %10.0f %9.3f %8.1f | %10.0f %8.1f\n",
                static_cast<unsigned long long>(length),
                beforeJump == never ? "-" : std::to_string(beforeJump).c_str(), index.runs(),
                index.memoryBytes(),
                100.0 * static_cast<double>(index.memoryBytes()) / static_cast<double>(fileBytes),
                own.findMicroseconds, own.segmentsRead, own.readMilliseconds, own.hits,
                shuffled.segmentsRead, shuffled.findMicroseconds);
  }
  return 0;
}

}  // namespace
}  // namespace talvik

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: segdb_index_bench NAME [QUERIES]\n");
    return 2;
  }
  const int queries = argc == 3 ? std::atoi(argv[2]) : 200;
  return talvik::run(argv[1], queries > 0 ? queries : 200);
}
