// The layer's Arrow stream filled straight from the records, never through
// an OGRFeature: the FID (the segment number), the six fields and the line
// as ISO WKB, row for row what GetNextFeature gives, in the columns of the
// schema GDAL's generic stream declares for the layer (GetArrowSchema: an
// int64 FID unless INCLUDE_FID=NO, int32 for a whole field, float64 for the
// others, binary WKB for the geometry; an ignored field or geometry has no
// column and is not decoded).
//
// A batch holds at most MAX_FEATURES_IN_BATCH rows and at most
// kBatchWkbBytes of WKB (a segment longer than that alone fills one), so
// that memory follows the batch, not the data base nor what an entry
// claims. Its segments are decoded in chunks; on files several threads can
// read at once, chunks go to a few threads side by side and are put
// together in segment order (ordered_chunks.h), warnings included. Each
// chunk is written into the batch as it comes and its room used again, so
// that beside the batch only the chunks in flight are held; the batch's
// buffers are mapped from the system and, once the client lets the batch
// go, handed to a later batch of the same pass (never kept by the
// allocator), and given back to the system at the pass's end. What a
// stream holds is then the batch it makes and those its client keeps.
//
// The layer (segdb_layer.h) hands the stream its pass: the segment ranges
// under its filters and where the pass stands. Options and filters the
// native stream does not serve go to GDAL's generic stream
// (nativeBatchShape, and the layer for its attribute filter).
#ifndef TALVIK_GDAL_SEGDB_ARROW_STREAM_H_
#define TALVIK_GDAL_SEGDB_ARROW_STREAM_H_

#include <cpl_port.h>
#include <cpl_string.h>
#include <ogr_core.h>
#include <ogr_recordbatch.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/format/segment_fields.h"
#include "database/segments/segment_reader.h"
#include "gdal/segdb_spatial_index.h"

namespace talvik {

// The columns and rows of a batch, from GDAL's stream options and the
// layer's ignored fields.
struct ArrowBatchShape {
  bool fid = true;
  bool geometry = true;
  bool fields[kSegmentFieldCount] = {true, true, true, true, true, true};
  std::size_t maxRows = 65536;
};

// The shape for `options` (GDAL's GetArrowStream options); nullopt where an
// option asks for what only GDAL's generic stream gives: a GEOMETRY_ENCODING
// other than WKB. MAX_FEATURES_IN_BATCH is read as GDAL reads it (below 1
// is 1).
std::optional<ArrowBatchShape> nativeBatchShape(CSLConstList options, bool geometryIgnored,
                                                const bool fieldIgnored[kSegmentFieldCount]);

// Whether a batch of `shape` has a column for each of `fields` (names of
// the layer's fields) that GDAL's evaluation of a filter on the batch can
// read: never for the FID, since GDAL finds no FID column in a layer that
// names none.
bool arrowColumnsHold(const ArrowBatchShape& shape, const CPLStringList& fields);

// The most WKB bytes of one batch.
inline constexpr std::size_t kBatchWkbBytes = std::size_t{256} << 20;

// The spatial filter as the stream applies it: a segment whose points' box
// does not meet `box` is left out; one whose box lies within it passes when
// the filter is its own box (`isBox`); any other is handed to `passes`
// (GDAL's test of the whole line, on the calling thread).
struct ArrowSpatialFilter {
  OGREnvelope box;
  bool isBox = false;
  std::function<bool(const GByte* wkb, std::size_t bytes)> passes;
};

// Where the layer's pass stands: segment `next` of ranges[rangeAt] comes
// next. The stream moves it on past the segments of each batch.
struct ArrowPass {
  std::span<const SegmentRange> ranges;
  std::size_t& rangeAt;
  std::uint64_t& next;
};

// What the stream reports as it goes, in segment order.
struct ArrowReports {
  // A segment left out because it cannot be read (kCorrupt).
  std::function<void(const ReadStatus&)> unreadable;
  // A segment without points: its row has no geometry (noLineReason).
  std::function<void(const std::string&)> noLine;
};

// How many threads decode a batch: 1 decodes on the calling thread.
struct ArrowThreads {
  unsigned threads = 1;
  std::uint64_t segmentsPerChunk = 2048;
};

// The threads a batch is decoded by: GDAL_NUM_THREADS (a number or
// ALL_CPUS) when set, else a few of the processor's cores.
ArrowThreads arrowThreads();

// Gives back the room the stream read on this thread keeps from batch to
// batch (its chunks, and the buffers of batches its client let go), as its
// pass's end does: for a new pass and a layer that goes, so that a stream
// its client left before the end keeps nothing. Batches the client still
// holds stay valid.
void letGoArrowRoom();

// Fills `out` with the next batch of the pass: the segments that can be
// read and pass `filter` (null: none), as GetNextFeature gives them; an
// empty `out` (release null) at the end of the pass. Returns 0, or EIO
// after a refused read (a CE_Failure error names it; the pass is then
// over) and ENOMEM when memory runs out.
int nextArrowBatch(SegmentReader& reader, ArrowPass pass, const ArrowBatchShape& shape,
                   const ArrowSpatialFilter* filter, const ArrowReports& reports,
                   const ArrowThreads& threads, ArrowArray* out);

}  // namespace talvik

#endif  // TALVIK_GDAL_SEGDB_ARROW_STREAM_H_
