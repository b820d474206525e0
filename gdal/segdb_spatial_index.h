// The spatial index the driver keeps for an open data base, since the files
// carry none: a block-range index, the box of the points of every run of
// consecutive segments. Segments written together usually lie together (a
// graticule's pieces run meridian by meridian and parallel by parallel, a GIS
// layer comes in feature order), so the runs that meet a query box are few
// and a query reads only their segments.
//
// A run ends after RunLimits::segments segments or once its segments hold
// RunLimits::points points, whichever comes first, so that a run that meets
// a query is cheap to read even where segments are long; and where the
// segments jump far away (RunLimits::segmentsBeforeJump), so that a run's
// box does not stretch across the gap. Each run costs 20 bytes (its first
// segment and a box of singles, rounded outwards so that it holds every
// point of the run), and every 64 runs have a box of their own, so that a
// query looks at the runs of the groups that meet it and not at every run.
// With the default limits the index takes 0.3% of the largest grid's files,
// and never much more than 20 bytes for every 16 segments or 4,096 points.
//
// The index only narrows the search: a run's box can meet a query box
// without any of its segments doing so, and the caller still tests each
// segment it reads.
#ifndef TALVIK_GDAL_SEGDB_SPATIAL_INDEX_H_
#define TALVIK_GDAL_SEGDB_SPATIAL_INDEX_H_

#include <ogr_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvik {

// Segments first to last (from 1), both included.
struct SegmentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const SegmentRange&) const = default;
};

struct RunLimits {
  std::uint64_t segments = 64;
  std::uint64_t points = 4096;
  // A run of at least this many segments also ends before a segment that
  // lies far from it (where the box of both would be more than twice as
  // wide and high as the two boxes together): a graticule's last piece of
  // one meridian and the first of the next belong to different runs.
  std::uint64_t segmentsBeforeJump = 16;
};

class SegmentRunIndex {
 public:
  // REQUIRES: limits.segments >= 1, limits.points >= 1.
  explicit SegmentRunIndex(RunLimits limits = {});

  // Adds the next segment (1, then 2, ...): the number of its points and
  // their box, x the longitude and y the latitude (not looked at when it has
  // no points; a segment without points meets no query). False, and nothing
  // added, once the segment numbers no longer fit the index (beyond
  // 4,294,967,295 segments).
  // REQUIRES: finish() not called yet.
  bool add(std::uint64_t points, const OGREnvelope& box);

  // Closes the last run and gives back what the arrays hold beyond the
  // runs, once the last segment is added.
  void finish();

  std::uint64_t segments() const { return segments_; }
  std::size_t runs() const { return firsts_.size(); }

  // The segments of every run whose box meets `query` (a shared edge or
  // corner counts), in segment order, runs that follow each other joined
  // into one range.
  // REQUIRES: finish() called.
  std::vector<SegmentRange> rangesMeeting(const OGREnvelope& query) const;

  // Bytes the index holds (its arrays' capacity).
  std::size_t memoryBytes() const;

 private:
  struct RunBox {
    float minX, minY, maxX, maxY;
  };
  static bool meets(const RunBox& box, const OGREnvelope& query);
  // Whether `box` lies far from the open run's box.
  bool liesFar(const OGREnvelope& box) const;
  // Stores the open run's box, in singles, into its place and its group's.
  void closeRun();

  RunLimits limits_;
  std::vector<std::uint32_t> firsts_;  // first segment of each run
  std::vector<RunBox> boxes_;          // of each run; minX > maxX when it has no points
  std::vector<RunBox> groupBoxes_;     // of runs 64 g to 64 g + 63
  std::uint64_t segments_ = 0;
  // The open run (the last): its box in doubles until it closes.
  std::uint64_t segmentsInRun_ = 0;
  std::uint64_t pointsInRun_ = 0;
  OGREnvelope runBox_;
};

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_SPATIAL_INDEX_H_
