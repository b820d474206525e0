#include "gdal/segdb_arrow_stream.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "database/check/ordered_chunks.h"
#include "database/segments/line_form.h"

namespace talvik {
namespace {

// ISO WKB of a 2D LineString: byte order, type, point count, then x and y
// of every point.
constexpr std::size_t kWkbHeader = 9;
constexpr std::size_t kWkbPoint = 16;
constexpr std::uint32_t kWkbLineString = 2;
// A sibling reader's blocks.
constexpr std::size_t kChunkBlockBytes = 64 * 1024;
constexpr unsigned kMaxThreads = 8;
// WKB bytes reserved for each segment of a chunk ahead (seven points).
constexpr std::size_t kReservedPerSegment = kWkbHeader + 7 * kWkbPoint;

// Little-endian bytes of a number, whatever the machine's order.
template <typename T>
void putLittle(GByte* to, T value) {
  if constexpr (std::endian::native == std::endian::big) {
    GByte bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(to, bytes, sizeof(T));
  } else {
    std::memcpy(to, &value, sizeof(T));
  }
}

// Bytes that grow without being zeroed first: each is written before it is
// read.
class RawBytes {
 public:
  std::size_t size() const { return size_; }
  GByte* data() { return data_.get(); }
  const GByte* data() const { return data_.get(); }
  void reserve(std::size_t bytes) {
    if (bytes > capacity_) reallocate(bytes);
  }
  void resize(std::size_t bytes) {
    if (bytes > capacity_) reallocate(std::max(bytes, 2 * capacity_));
    size_ = bytes;
  }

 private:
  void reallocate(std::size_t bytes) {
    auto grown = std::make_unique_for_overwrite<GByte[]>(bytes);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = bytes;
  }
  std::unique_ptr<GByte[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The rows of one chunk of segments, decoded on any thread.
struct ChunkRows {
  std::vector<SegmentEntry> entries;
  std::vector<std::size_t> wkbEnds;  // one past each row's WKB in `wkb`
  std::vector<bool> hasLine;
  std::vector<bool> doubtful;  // GDAL's test of the whole line decides
  RawBytes wkb;
  // What to report, in segment order: an unreadable segment's status, or a
  // segment without points (its entry).
  struct Report {
    ReadStatus unreadable;
    std::optional<SegmentEntry> noLine;
  };
  std::vector<Report> reports;
  ReadStatus refused;            // a refused read ended the chunk
  std::uint64_t resumeAt = 0;    // not 0: the chunk stopped before this segment (full)
  bool noReader = false;         // no reader for the chunk's thread: nothing decoded

  // Empty again, its room kept.
  void clear() {
    entries.clear();
    wkbEnds.clear();
    hasLine.clear();
    doubtful.clear();
    wkb.resize(0);
    reports.clear();
    refused = ReadStatus();
    resumeAt = 0;
    noReader = false;
  }
};

// Chunks kept from batch to batch on the thread that reads the stream, so
// that their room is made once a pass: room made afresh for every batch
// is pages the system maps anew, each costing a fault when first written.
// Let go at the pass's end.
class SpareChunks {
 public:
  std::unique_ptr<ChunkRows> get() {
    if (spare_.empty()) return std::make_unique<ChunkRows>();
    std::unique_ptr<ChunkRows> chunk = std::move(spare_.back());
    spare_.pop_back();
    chunk->clear();
    return chunk;
  }
  void giveBack(std::unique_ptr<ChunkRows> chunk) {
    if (chunk && spare_.size() < kKept) spare_.push_back(std::move(chunk));
  }
  void letGo() { std::vector<std::unique_ptr<ChunkRows>>().swap(spare_); }

 private:
  static constexpr std::size_t kKept = 16;
  std::vector<std::unique_ptr<ChunkRows>> spare_;
};

thread_local SpareChunks spareChunks;

struct Chunk {
  std::size_t range;
  std::uint64_t first;
  std::uint64_t last;
};

// Decodes segments chunk.first to chunk.last, stopping behind the row that
// takes the WKB past `wkbBytes`.
void decodeChunk(SegmentReader& reader, const Chunk& chunk, bool needPoints,
                 const ArrowSpatialFilter* filter, std::size_t wkbBytes, ChunkRows& rows) {
  std::span<const GeoPoint> block;
  // Room for what most chunks hold: a few points a segment.
  const std::size_t segments = static_cast<std::size_t>(chunk.last - chunk.first + 1);
  rows.entries.reserve(segments);
  rows.wkbEnds.reserve(segments);
  if (needPoints) rows.wkb.reserve(std::min(wkbBytes, segments * kReservedPerSegment));
  for (std::uint64_t k = chunk.first; k <= chunk.last; ++k) {
    if (rows.wkb.size() >= wkbBytes && !rows.entries.empty()) {
      rows.resumeAt = k;
      return;
    }
    // Decoded into its row's place, which a segment left out gives back.
    SegmentEntry& entry = rows.entries.emplace_back();
    ReadStatus status = reader.readEntry(k, entry);
    if (!status.ok()) {
      rows.entries.pop_back();
      if (status.kind == ReadStatus::Kind::kSystem) {
        rows.refused = std::move(status);
        return;
      }
      rows.reports.push_back({std::move(status), std::nullopt});
      continue;
    }
    const std::size_t start = rows.wkb.size();
    bool line = false;
    bool doubtful = false;
    if (needPoints) {
      const LineForm form = lineFormOf(entry);
      if (form == LineForm::kNoGeometry) {
        rows.reports.push_back({ReadStatus(), entry});
        if (filter != nullptr) {  // no line meets the filter
          rows.entries.pop_back();
          continue;
        }
      } else {
        // The points as they are read: room for those given, never for
        // what the entry claims.
        std::size_t count = 0;
        OGREnvelope box;
        try {
          rows.wkb.resize(start + kWkbHeader);
          while ((status = reader.readPoints(block)).ok() && !block.empty()) {
            const std::size_t at = rows.wkb.size();
            rows.wkb.resize(at + block.size() * kWkbPoint);
            GByte* to = rows.wkb.data() + at;
            for (const GeoPoint& p : block) {
              putLittle(to, p.longitude);
              putLittle(to + 8, p.latitude);
              to += kWkbPoint;
            }
            if (filter != nullptr) {
              for (const GeoPoint& p : block) box.Merge(p.longitude, p.latitude);
            }
            count += block.size();
          }
          if (status.ok() && form == LineForm::kPointTwice) {
            const std::size_t at = rows.wkb.size();
            rows.wkb.resize(at + kWkbPoint);
            std::memcpy(rows.wkb.data() + at, rows.wkb.data() + start + kWkbHeader, kWkbPoint);
            ++count;
          }
        } catch (const std::bad_alloc&) {
          status = ReadStatus::noMemory(reader.files().coordinateName,
                                        static_cast<std::uint64_t>(entry.firstPointRecord) + count,
                                        entry.segment);
        }
        if (!status.ok()) {
          rows.wkb.resize(start);
          rows.entries.pop_back();
          if (status.kind == ReadStatus::Kind::kSystem) {
            rows.refused = std::move(status);
            return;
          }
          rows.reports.push_back({std::move(status), std::nullopt});
          continue;
        }
        GByte* header = rows.wkb.data() + start;
        header[0] = 1;  // little-endian
        putLittle(header + 1, kWkbLineString);
        putLittle(header + 5, static_cast<std::uint32_t>(count));
        line = true;
        if (filter != nullptr) {
          if (!box.Intersects(filter->box)) {
            rows.wkb.resize(start);
            rows.entries.pop_back();
            continue;
          }
          doubtful = !(filter->isBox && filter->box.Contains(box));
        }
      }
    }
    rows.wkbEnds.push_back(rows.wkb.size());
    rows.hasLine.push_back(line);
    rows.doubtful.push_back(doubtful);
  }
}

// The next chunks of the pass, at most `segments` segments in all, each
// within one range and at most `perChunk` long.
std::vector<Chunk> nextChunks(const ArrowPass& pass, std::uint64_t segments,
                              std::uint64_t perChunk) {
  std::vector<Chunk> chunks;
  std::size_t range = pass.rangeAt;
  std::uint64_t next = pass.next;
  while (segments > 0 && range < pass.ranges.size()) {
    next = std::max(next, pass.ranges[range].first);
    if (next > pass.ranges[range].last) {
      ++range;
      continue;
    }
    const std::uint64_t take =
        std::min({segments, perChunk, pass.ranges[range].last - next + 1});
    chunks.push_back({range, next, next + take - 1});
    next += take;
    segments -= take;
  }
  return chunks;
}

// Moves the pass on to segment `segment` of range `range` (beyond its last:
// to the next range).
void moveTo(ArrowPass& pass, std::size_t range, std::uint64_t segment) {
  pass.rangeAt = range;
  pass.next = segment;
}

// Buffers of the arrays this stream makes, 64-byte aligned as Arrow
// prefers.
void* arrowBuffer(std::size_t bytes) {
  const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + 63) / 64 * 64;
  void* buffer = std::aligned_alloc(64, rounded);
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

// One column of a batch: its buffers, freed by its own release.
struct ColumnData {
  void* owned[3] = {nullptr, nullptr, nullptr};
  const void* buffers[3] = {nullptr, nullptr, nullptr};
};

void releaseColumn(ArrowArray* array) {
  auto* data = static_cast<ColumnData*>(array->private_data);
  for (void* buffer : data->owned) std::free(buffer);
  delete data;
  array->release = nullptr;
}

struct BatchData {
  std::vector<ArrowArray> columns;
  std::vector<ArrowArray*> children;
  const void* buffers[1] = {nullptr};
};

void releaseBatch(ArrowArray* array) {
  auto* data = static_cast<BatchData*>(array->private_data);
  for (ArrowArray& column : data->columns) {
    if (column.release != nullptr) column.release(&column);
  }
  delete data;
  array->release = nullptr;
}

// A column of `rows` rows with `count` buffers: the validity bitmap (none
// unless `nulls` say so) and the others of the sizes given.
class ColumnBuilder {
 public:
  ColumnBuilder(std::int64_t rows, std::initializer_list<std::size_t> sizes)
      : data_(std::make_unique<ColumnData>()), rows_(rows) {
    int i = 1;
    for (std::size_t size : sizes) {
      data_->owned[i] = arrowBuffer(size);
      data_->buffers[i] = data_->owned[i];
      ++i;
    }
    count_ = i;
  }
  template <typename T>
  T* buffer(int i) {
    return static_cast<T*>(data_->owned[i]);
  }
  void setNull(std::int64_t row) {
    if (data_->owned[0] == nullptr) {
      const std::size_t bytes = static_cast<std::size_t>((rows_ + 7) / 8);
      data_->owned[0] = arrowBuffer(bytes);
      std::memset(data_->owned[0], 0xFF, bytes);
      data_->buffers[0] = data_->owned[0];
    }
    static_cast<GByte*>(data_->owned[0])[row / 8] &= static_cast<GByte>(~(1U << (row % 8)));
    ++nulls_;
  }
  // The finished column, its buffers now the array's.
  ArrowArray finish() {
    ArrowArray array{};
    array.length = rows_;
    array.null_count = nulls_;
    array.n_buffers = count_;
    array.buffers = data_->buffers;
    array.release = releaseColumn;
    array.private_data = data_.release();
    return array;
  }

 private:
  std::unique_ptr<ColumnData> data_;
  std::int64_t rows_;
  std::int64_t nulls_ = 0;
  int count_ = 0;
};

// The rows to put into the batch: which rows of which chunk.
struct Taken {
  const ChunkRows* rows;
  std::vector<std::size_t> kept;  // empty: every row
  bool all = true;
  std::size_t bytes = 0;  // of the lines of the rows kept
  std::size_t count() const { return all ? rows->entries.size() : kept.size(); }
};

// Where the rows go in a batch's buffers (null: a column not there).
struct BatchBuffers {
  std::int64_t* fids = nullptr;
  void* fields[kSegmentFieldCount] = {};
  std::int32_t* offsets = nullptr;
  GByte* wkb = nullptr;
};

// A value left null: its column (a field, or kSegmentFieldCount for the
// geometry) and row.
struct NullCell {
  int column;
  std::int64_t row;
};

// Writes the rows of `t` into `to`, the first at `row`, its line's first
// byte at `byte`; the values left null into `nulls`.
void fillRows(const Taken& t, std::int64_t row, std::size_t byte, const BatchBuffers& to,
              std::vector<NullCell>& nulls) {
  const ChunkRows& c = *t.rows;
  // A whole chunk's lines in one copy; rows one by one where some were
  // left out.
  if (to.wkb != nullptr && t.all) std::memcpy(to.wkb + byte, c.wkb.data(), c.wkb.size());
  const std::size_t count = t.all ? c.entries.size() : t.kept.size();
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t i = t.all ? r : t.kept[r];
    const SegmentEntry& entry = c.entries[i];
    const std::int64_t at = row + static_cast<std::int64_t>(r);
    if (to.fids != nullptr) to.fids[at] = static_cast<std::int64_t>(entry.segment);
    for (int f = 0; f < kSegmentFieldCount; ++f) {
      if (to.fields[f] == nullptr) continue;
      const double value = segmentFieldValue(entry, static_cast<SegmentFieldIndex>(f));
      if (!kSegmentFields[f].whole) {
        static_cast<double*>(to.fields[f])[at] = value;
      } else if (value >= INT_MIN && value <= INT_MAX) {
        static_cast<std::int32_t*>(to.fields[f])[at] = static_cast<std::int32_t>(value);
      } else {
        static_cast<std::int32_t*>(to.fields[f])[at] = 0;
        nulls.push_back({f, at});
      }
    }
    if (to.wkb != nullptr) {
      const std::size_t from = i == 0 ? 0 : c.wkbEnds[i - 1];
      const std::size_t length = c.wkbEnds[i] - from;
      if (!t.all) std::memcpy(to.wkb + byte, c.wkb.data() + from, length);
      byte += length;
      to.offsets[at + 1] = static_cast<std::int32_t>(byte);
      if (!c.hasLine[i]) nulls.push_back({kSegmentFieldCount, at});
    }
  }
}

// The batch of the rows taken, each chunk's rows written by a thread of
// their own where `threads` allow.
void fillBatch(const std::vector<Taken>& taken, std::int64_t rows, std::size_t wkbBytes,
               const ArrowBatchShape& shape, unsigned threads, ArrowArray* out) {
  auto batch = std::make_unique<BatchData>();
  const std::size_t count = static_cast<std::size_t>(rows);
  std::optional<ColumnBuilder> columns[kSegmentFieldCount + 2];  // FID, fields, geometry
  BatchBuffers to;
  if (shape.fid) {
    to.fids = columns[0].emplace(rows, std::initializer_list<std::size_t>{count * 8})
                  .buffer<std::int64_t>(1);
  }
  for (int f = 0; f < kSegmentFieldCount; ++f) {
    if (!shape.fields[f]) continue;
    const std::size_t width = kSegmentFields[f].whole ? 4 : 8;
    to.fields[f] =
        columns[1 + f].emplace(rows, std::initializer_list<std::size_t>{count * width}).buffer<void>(1);
  }
  ColumnBuilder* geometry = nullptr;
  if (shape.geometry) {
    geometry = &columns[1 + kSegmentFieldCount].emplace(
        rows, std::initializer_list<std::size_t>{(count + 1) * 4, wkbBytes});
    to.offsets = geometry->buffer<std::int32_t>(1);
    to.wkb = geometry->buffer<GByte>(2);
    to.offsets[0] = 0;
  }
  std::vector<std::int64_t> rowAt(taken.size());
  std::vector<std::size_t> byteAt(taken.size());
  for (std::size_t j = 1; j < taken.size(); ++j) {
    rowAt[j] = rowAt[j - 1] + static_cast<std::int64_t>(taken[j - 1].count());
    byteAt[j] = byteAt[j - 1] + taken[j - 1].bytes;
  }
  const auto setNulls = [&](const std::vector<NullCell>& nulls) {
    for (const NullCell& cell : nulls) {
      (cell.column == kSegmentFieldCount ? *geometry : *columns[1 + cell.column]).setNull(cell.row);
    }
  };
  bool filled = false;
  if (threads > 1 && taken.size() > 1) {
    filled = runInOrder<std::vector<NullCell>>(
        taken.size(), static_cast<unsigned>(std::min<std::size_t>(threads, taken.size())),
        [&](unsigned, std::uint64_t j) {
          std::vector<NullCell> nulls;
          fillRows(taken[j], rowAt[j], byteAt[j], to, nulls);
          return nulls;
        },
        [&](std::uint64_t, std::vector<NullCell> nulls) {
          setNulls(nulls);
          return true;
        });
  }
  if (!filled) {
    std::vector<NullCell> nulls;
    for (std::size_t j = 0; j < taken.size(); ++j) fillRows(taken[j], rowAt[j], byteAt[j], to, nulls);
    setNulls(nulls);
  }
  for (std::optional<ColumnBuilder>& column : columns) {
    if (column) batch->columns.push_back(column->finish());
  }
  for (ArrowArray& column : batch->columns) batch->children.push_back(&column);
  std::memset(out, 0, sizeof(*out));
  out->length = rows;
  out->null_count = 0;
  out->n_buffers = 1;
  out->buffers = batch->buffers;
  out->n_children = static_cast<std::int64_t>(batch->children.size());
  out->children = batch->children.data();
  out->release = releaseBatch;
  out->private_data = batch.release();
}

}  // namespace

std::optional<ArrowBatchShape> nativeBatchShape(CSLConstList options, bool geometryIgnored,
                                                const bool fieldIgnored[kSegmentFieldCount]) {
  const char* encoding = CSLFetchNameValue(options, "GEOMETRY_ENCODING");
  if (encoding != nullptr && !EQUAL(encoding, "WKB")) return std::nullopt;
  ArrowBatchShape shape;
  shape.fid = CPLTestBool(CSLFetchNameValueDef(options, "INCLUDE_FID", "YES"));
  const int rows = atoi(CSLFetchNameValueDef(options, "MAX_FEATURES_IN_BATCH", "65536"));
  shape.maxRows = static_cast<std::size_t>(std::clamp(rows, 1, INT_MAX - 1));
  shape.geometry = !geometryIgnored;
  for (int f = 0; f < kSegmentFieldCount; ++f) shape.fields[f] = !fieldIgnored[f];
  return shape;
}

bool arrowColumnsHold(const ArrowBatchShape& shape, const CPLStringList& fields) {
  for (int i = 0; i < fields.size(); ++i) {
    const char* name = fields[i];
    bool found = false;
    for (int f = 0; f < kSegmentFieldCount; ++f) {
      if (EQUAL(name, kSegmentFields[f].name)) found = shape.fields[f];
    }
    if (!found) return false;
  }
  return true;
}

ArrowThreads arrowThreads() {
  ArrowThreads threads;
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  const char* asked = CPLGetConfigOption("GDAL_NUM_THREADS", nullptr);
  if (asked == nullptr) {
    threads.threads = std::min(cores, 4U);
  } else if (EQUAL(asked, "ALL_CPUS")) {
    threads.threads = cores;
  } else {
    threads.threads = static_cast<unsigned>(std::max(1, atoi(asked)));
  }
  threads.threads = std::min(threads.threads, kMaxThreads);
  return threads;
}

int nextArrowBatch(SegmentReader& reader, ArrowPass pass, const ArrowBatchShape& shape,
                   const ArrowSpatialFilter* filter, const ArrowReports& reports,
                   const ArrowThreads& threads, ArrowArray* out) {
  std::memset(out, 0, sizeof(*out));
  const bool needPoints = shape.geometry || filter != nullptr;
  std::vector<std::unique_ptr<ChunkRows>> held;  // the rows the batch takes from
  std::vector<Taken> taken;
  std::int64_t rows = 0;
  std::size_t wkbBytes = 0;
  bool full = false;
  bool inOrder = false;  // every chunk on this thread
  ReadStatus refused;
  while (!full && refused.ok() && static_cast<std::size_t>(rows) < shape.maxRows &&
         wkbBytes < kBatchWkbBytes) {
    const std::vector<Chunk> chunks =
        nextChunks(pass, shape.maxRows - static_cast<std::size_t>(rows), threads.segmentsPerChunk);
    if (chunks.empty()) break;
    const std::size_t perChunk = (kBatchWkbBytes - wkbBytes) / chunks.size();
    // Chunk j decoded: its reports made, its rows kept, and the pass moved
    // on behind them. False where the batch ends (full, or a refused read)
    // or the chunks are to be decoded again in order (no reader of its own).
    const auto take = [&](std::uint64_t j, std::unique_ptr<ChunkRows> chunkRows) {
      const Chunk& chunk = chunks[j];
      bool goOn = true;
      if (chunkRows->noReader) {
        moveTo(pass, chunk.range, chunk.first);
        inOrder = true;
        return false;
      }
      if (!chunkRows->refused.ok()) {
        refused = chunkRows->refused;
        moveTo(pass, pass.ranges.size(), 0);
        goOn = false;
      } else if (chunkRows->resumeAt != 0) {
        moveTo(pass, chunk.range, chunkRows->resumeAt);
        full = true;
        goOn = false;
      } else {
        moveTo(pass, chunk.range, chunk.last + 1);
      }
      for (const ChunkRows::Report& report : chunkRows->reports) {
        if (report.noLine) {
          reports.noLine(noLineReason(reader.files(), *report.noLine));
        } else {
          reports.unreadable(report.unreadable);
        }
      }
      Taken t{chunkRows.get(), {}, true};
      std::size_t bytes = chunkRows->wkb.size();
      if (filter != nullptr && std::find(chunkRows->doubtful.begin(), chunkRows->doubtful.end(),
                                         true) != chunkRows->doubtful.end()) {
        t.all = false;
        bytes = 0;
        for (std::size_t i = 0; i < chunkRows->entries.size(); ++i) {
          const std::size_t from = i == 0 ? 0 : chunkRows->wkbEnds[i - 1];
          const std::size_t length = chunkRows->wkbEnds[i] - from;
          if (chunkRows->doubtful[i] && !filter->passes(chunkRows->wkb.data() + from, length)) {
            continue;
          }
          t.kept.push_back(i);
          bytes += length;
        }
      }
      t.bytes = bytes;
      const std::size_t count = t.count();
      if (count > 0) {
        rows += static_cast<std::int64_t>(count);
        if (shape.geometry) wkbBytes += bytes;
        taken.push_back(std::move(t));
        held.push_back(std::move(chunkRows));
      } else {
        spareChunks.giveBack(std::move(chunkRows));
      }
      return goOn;
    };
    bool done = false;
    if (!inOrder && threads.threads > 1 && chunks.size() > 1 && reader.hasSiblings()) {
      std::vector<std::unique_ptr<SegmentReader>> readers(
          std::min<std::size_t>(threads.threads, chunks.size()));
      // Each chunk's rows made ready here, each taken by one worker.
      std::vector<std::unique_ptr<ChunkRows>> ready(chunks.size());
      for (auto& chunkRows : ready) chunkRows = spareChunks.get();
      done = runInOrder<std::unique_ptr<ChunkRows>>(
          chunks.size(), static_cast<unsigned>(readers.size()),
          [&](unsigned worker, std::uint64_t j) {
            std::unique_ptr<ChunkRows> chunkRows = std::move(ready[j]);
            if (!readers[worker]) readers[worker] = reader.sibling(kChunkBlockBytes);
            if (!readers[worker]) {
              chunkRows->noReader = true;
              return chunkRows;
            }
            decodeChunk(*readers[worker], chunks[j], needPoints, filter, perChunk, *chunkRows);
            return chunkRows;
          },
          take);
      for (auto& chunkRows : ready) spareChunks.giveBack(std::move(chunkRows));
    }
    if (!done) {
      for (std::uint64_t j = 0; j < chunks.size(); ++j) {
        std::unique_ptr<ChunkRows> chunkRows = spareChunks.get();
        decodeChunk(reader, chunks[j], needPoints, filter, perChunk, *chunkRows);
        if (!take(j, std::move(chunkRows))) break;
      }
    }
  }
  if (!refused.ok()) {
    spareChunks.letGo();
    CPLError(CE_Failure, CPLE_FileIO, "%s", refused.message().c_str());
    return EIO;
  }
  if (rows == 0) {
    spareChunks.letGo();
    return 0;
  }
  int result = 0;
  try {
    fillBatch(taken, rows, wkbBytes, shape, threads.threads, out);
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: no memory for a batch of %lld rows",
             reader.files().indexName.c_str(), static_cast<long long>(rows));
    result = ENOMEM;
  }
  for (auto& chunkRows : held) spareChunks.giveBack(std::move(chunkRows));
  return result;
}

}  // namespace talvik
