#include "gdal/segdb_arrow_stream.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "database/check/ordered_chunks.h"
#include "database/segments/entry_run.h"
#include "database/segments/point_records.h"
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

// Chunks kept from batch to batch for the stream read on this thread, and
// taken by its decoding threads, so that their room is made once a pass:
// room made afresh for every chunk is pages the system maps anew, each
// costing a fault when first written. As many are kept as a batch has in
// flight (ordered_chunks.h's window); let go at the pass's end.
class SpareChunks {
 public:
  std::unique_ptr<ChunkRows> get() {
    std::unique_ptr<ChunkRows> chunk;
    {
      std::lock_guard lock(mutex_);
      if (spare_.empty()) return std::make_unique<ChunkRows>();
      chunk = std::move(spare_.back());
      spare_.pop_back();
    }
    chunk->clear();
    return chunk;
  }
  void giveBack(std::unique_ptr<ChunkRows> chunk) {
    std::lock_guard lock(mutex_);
    if (chunk && spare_.size() < kKept) spare_.push_back(std::move(chunk));
  }
  void letGo() {
    std::vector<std::unique_ptr<ChunkRows>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(spare_);
  }

 private:
  static constexpr std::size_t kKept = 2 * kMaxThreads + 2;
  std::mutex mutex_;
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
  EntryRun run;
  PointRecords records;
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
    ReadStatus status = run.read(reader, k, chunk.last, entry);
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
          // Decoded straight into the WKB.
          while ((status = reader.readPointRecords(records)).ok() && !records.empty()) {
            const std::size_t at = rows.wkb.size();
            rows.wkb.resize(at + records.count * kWkbPoint);
            GByte* const to = rows.wkb.data() + at;
            decodeLongitudeLatitude(records, [&](std::size_t i, double x, double y) {
              putLittle(to + i * kWkbPoint, x);
              putLittle(to + i * kWkbPoint + 8, y);
            });
            if (filter != nullptr) {
              for (std::size_t i = 0; i < records.count; ++i) {
                box.Merge(records.longitude(i), records.latitude(i));
              }
            }
            count += records.count;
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

// A mapping of `bytes` from the system (mmap), or none.
struct Mapping {
  void* data = nullptr;
  std::size_t bytes = 0;
};

void unmap(const Mapping& mapping) {
  if (mapping.data != nullptr) munmap(mapping.data, mapping.bytes);
}

// The buffers of a stream's batches, given back as the client lets each
// batch go and handed to the next batch's same column: their pages are
// written already, where fresh ones would cost a fault each. Shared by the
// batches, which may outlive the pass and be let go on any thread; closed
// at the pass's end, when every buffer there is given back to the system
// and every one given back later too.
class MappingPool {
 public:
  // The columns a batch can have: the FID, the fields, the geometry's
  // offsets and its WKB.
  static constexpr int kSlots = kSegmentFieldCount + 3;

  ~MappingPool() { close(); }

  Mapping get(int slot) {
    std::lock_guard lock(mutex_);
    std::vector<Mapping>& kept = kept_[slot];
    if (kept.empty()) return {};
    const Mapping mapping = kept.back();
    kept.pop_back();
    return mapping;
  }
  void giveBack(int slot, const Mapping& mapping) {
    {
      std::lock_guard lock(mutex_);
      if (open_ && kept_[slot].size() < kKept) {
        kept_[slot].push_back(mapping);
        return;
      }
    }
    unmap(mapping);
  }
  void close() {
    std::vector<Mapping> gone;
    {
      std::lock_guard lock(mutex_);
      open_ = false;
      for (std::vector<Mapping>& kept : kept_) {
        gone.insert(gone.end(), kept.begin(), kept.end());
        kept.clear();
      }
    }
    for (const Mapping& mapping : gone) unmap(mapping);
  }

 private:
  // A batch the client holds and one in the making.
  static constexpr std::size_t kKept = 2;
  std::mutex mutex_;
  bool open_ = true;
  std::vector<Mapping> kept_[kSlots];
};

// Room for a buffer of a batch, mapped straight from the system: a batch
// let go gives its pages back to the pool or the system, never to the
// allocator, which would keep them (a freed block of a batch's size raises
// the size it maps from the system and makes the next batches take room
// from its heap, which keeps it). Grown by the system, without a copy.
class MappedBytes {
 public:
  MappedBytes() = default;
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  ~MappedBytes() { unmap(mapping_); }
  GByte* data() { return static_cast<GByte*>(mapping_.data); }
  bool empty() const { return mapping_.data == nullptr; }
  // At least `bytes` of room, what was written kept; the first room from
  // `pool`'s buffers of `slot` where it has one (null: none).
  void reserve(std::size_t bytes, MappingPool* pool = nullptr, int slot = 0) {
    if (mapping_.data == nullptr && pool != nullptr) mapping_ = pool->get(slot);
    if (bytes <= mapping_.bytes && mapping_.data != nullptr) return;
    const std::size_t page = 4096;
    const std::size_t wanted = std::max({bytes, 2 * mapping_.bytes, std::size_t{64} * page});
    const std::size_t rounded = (wanted + page - 1) / page * page;
    void* grown = mapping_.data == nullptr
                      ? mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : mremap(mapping_.data, mapping_.bytes, rounded, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    mapping_ = {grown, rounded};
  }
  // The mapping, now the caller's.
  Mapping release() { return std::exchange(mapping_, Mapping{}); }

 private:
  Mapping mapping_;
};

// One column of a batch: its buffers, given back by its own release: those
// of a pool's slot to the pool, the others to the system.
struct ColumnData {
  std::shared_ptr<MappingPool> pool;
  Mapping owned[3];
  int slots[3] = {-1, -1, -1};
  const void* buffers[3] = {nullptr, nullptr, nullptr};
};

void releaseColumn(ArrowArray* array) {
  auto* data = static_cast<ColumnData*>(array->private_data);
  for (int b = 0; b < 3; ++b) {
    if (data->slots[b] >= 0 && data->pool) {
      data->pool->giveBack(data->slots[b], data->owned[b]);
    } else {
      unmap(data->owned[b]);
    }
  }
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

// The rows of a chunk to put into the batch.
struct Taken {
  const ChunkRows* rows;
  std::vector<std::size_t> kept;  // with `all` false: the rows kept
  bool all = true;
  std::size_t bytes = 0;  // of the lines of the rows kept
  std::size_t count() const { return all ? rows->entries.size() : kept.size(); }
};

// A batch written as its chunks come, in segment order, straight into the
// buffers it hands over: a chunk's rows are copied in and its room is free
// for the next chunk, so that no more than a few chunks are held beside
// the batch.
class BatchBuilder {
 public:
  BatchBuilder(const ArrowBatchShape& shape, std::shared_ptr<MappingPool> pool)
      : shape_(shape), pool_(std::move(pool)) {}

  std::int64_t rows() const { return rows_; }
  std::size_t wkbBytes() const { return bytes_; }

  // Appends the rows of `t`. Throws std::bad_alloc when memory runs out.
  void append(const Taken& t) {
    const ChunkRows& c = *t.rows;
    const std::size_t count = t.count();
    const std::size_t rows = static_cast<std::size_t>(rows_) + count;
    if (shape_.fid) fids_.reserve(rows * 8, pool_.get(), kFidSlot);
    for (int f = 0; f < kSegmentFieldCount; ++f) {
      if (shape_.fields[f]) {
        fields_[f].reserve(rows * (kSegmentFields[f].whole ? 4 : 8), pool_.get(), 1 + f);
      }
    }
    if (shape_.geometry) {
      offsets_.reserve((rows + 1) * 4, pool_.get(), kOffsetSlot);
      wkb_.reserve(bytes_ + t.bytes, pool_.get(), kWkbSlot);
      if (rows_ == 0) std::memset(offsets_.data(), 0, 4);
    }
    auto* fids = reinterpret_cast<std::int64_t*>(fids_.data());
    auto* offsets = reinterpret_cast<std::int32_t*>(offsets_.data());
    GByte* wkb = wkb_.data();
    if (wkb != nullptr && t.all) std::memcpy(wkb + bytes_, c.wkb.data(), c.wkb.size());
    std::size_t byte = bytes_;
    for (std::size_t r = 0; r < count; ++r) {
      const std::size_t i = t.all ? r : t.kept[r];
      const SegmentEntry& entry = c.entries[i];
      const std::int64_t at = rows_ + static_cast<std::int64_t>(r);
      if (fids != nullptr) fids[at] = static_cast<std::int64_t>(entry.segment);
      for (int f = 0; f < kSegmentFieldCount; ++f) {
        if (fields_[f].empty()) continue;
        const double value = segmentFieldValue(entry, static_cast<SegmentFieldIndex>(f));
        if (!kSegmentFields[f].whole) {
          reinterpret_cast<double*>(fields_[f].data())[at] = value;
        } else if (value >= INT_MIN && value <= INT_MAX) {
          reinterpret_cast<std::int32_t*>(fields_[f].data())[at] = static_cast<std::int32_t>(value);
        } else {
          reinterpret_cast<std::int32_t*>(fields_[f].data())[at] = 0;
          nulls_.push_back({f, at});
        }
      }
      if (wkb != nullptr) {
        const std::size_t from = i == 0 ? 0 : c.wkbEnds[i - 1];
        const std::size_t length = c.wkbEnds[i] - from;
        if (!t.all) std::memcpy(wkb + byte, c.wkb.data() + from, length);
        byte += length;
        offsets[at + 1] = static_cast<std::int32_t>(byte);
        if (!c.hasLine[i]) nulls_.push_back({kSegmentFieldCount, at});
      }
    }
    rows_ = static_cast<std::int64_t>(rows);
    bytes_ = byte;
  }

  // The batch of the rows appended, its buffers now the batch's. Throws
  // std::bad_alloc when memory runs out.
  void finish(ArrowArray* out) {
    auto batch = std::make_unique<BatchData>();
    MappedBytes validity[kSegmentFieldCount + 1];  // the fields, the geometry
    std::int64_t nullCount[kSegmentFieldCount + 1] = {};
    const std::size_t bitmap = static_cast<std::size_t>((rows_ + 7) / 8);
    for (const NullCell& cell : nulls_) {
      MappedBytes& bits = validity[cell.column];
      if (bits.empty()) {
        bits.reserve(bitmap);
        std::memset(bits.data(), 0xFF, bitmap);
      }
      bits.data()[cell.row / 8] &= static_cast<GByte>(~(1U << (cell.row % 8)));
      ++nullCount[cell.column];
    }
    batch->columns.reserve(kSegmentFieldCount + 2);
    const auto add = [&](MappedBytes* bits, std::int64_t nulls, MappedBytes& values, int slot,
                         MappedBytes* data) {
      auto column = std::make_unique<ColumnData>();
      column->pool = pool_;
      if (bits != nullptr && !bits->empty()) column->owned[0] = bits->release();
      column->owned[1] = values.release();
      column->slots[1] = slot;
      int buffers = 2;
      if (data != nullptr) {
        column->owned[2] = data->release();
        column->slots[2] = kWkbSlot;
        buffers = 3;
      }
      for (int b = 0; b < 3; ++b) column->buffers[b] = column->owned[b].data;
      ArrowArray& array = batch->columns.emplace_back();
      array.length = rows_;
      array.null_count = nulls;
      array.n_buffers = buffers;
      array.buffers = column->buffers;
      array.release = releaseColumn;
      array.private_data = column.release();
    };
    try {
      if (shape_.fid) add(nullptr, 0, fids_, kFidSlot, nullptr);
      for (int f = 0; f < kSegmentFieldCount; ++f) {
        if (shape_.fields[f]) add(&validity[f], nullCount[f], fields_[f], 1 + f, nullptr);
      }
      if (shape_.geometry) {
        add(&validity[kSegmentFieldCount], nullCount[kSegmentFieldCount], offsets_, kOffsetSlot,
            &wkb_);
      }
    } catch (...) {
      for (ArrowArray& column : batch->columns) column.release(&column);
      throw;
    }
    for (ArrowArray& column : batch->columns) batch->children.push_back(&column);
    std::memset(out, 0, sizeof(*out));
    out->length = rows_;
    out->null_count = 0;
    out->n_buffers = 1;
    out->buffers = batch->buffers;
    out->n_children = static_cast<std::int64_t>(batch->children.size());
    out->children = batch->children.data();
    out->release = releaseBatch;
    out->private_data = batch.release();
  }

 private:
  // A value left null: its column (a field, or kSegmentFieldCount for the
  // geometry) and row.
  struct NullCell {
    int column;
    std::int64_t row;
  };
  // The pool's slots of the columns (a field's: 1 + its index).
  static constexpr int kFidSlot = 0;
  static constexpr int kOffsetSlot = kSegmentFieldCount + 1;
  static constexpr int kWkbSlot = kSegmentFieldCount + 2;
  const ArrowBatchShape& shape_;
  std::shared_ptr<MappingPool> pool_;
  MappedBytes fids_;
  MappedBytes fields_[kSegmentFieldCount];
  MappedBytes offsets_;
  MappedBytes wkb_;
  std::vector<NullCell> nulls_;
  std::int64_t rows_ = 0;
  std::size_t bytes_ = 0;
};

// The buffers of the batches of the stream read on this thread.
thread_local std::shared_ptr<MappingPool> batchBuffers;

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

void letGoArrowRoom() {
  spareChunks.letGo();
  if (batchBuffers) {
    batchBuffers->close();
    batchBuffers.reset();
  }
}

int nextArrowBatch(SegmentReader& reader, ArrowPass pass, const ArrowBatchShape& shape,
                   const ArrowSpatialFilter* filter, const ArrowReports& reports,
                   const ArrowThreads& threads, ArrowArray* out) {
  std::memset(out, 0, sizeof(*out));
  const bool needPoints = shape.geometry || filter != nullptr;
  SpareChunks& spare = spareChunks;
  std::shared_ptr<MappingPool>& pool = batchBuffers;
  if (!pool) pool = std::make_shared<MappingPool>();
  BatchBuilder batch(shape, pool);
  std::size_t wkbBytes = 0;
  bool full = false;
  bool inOrder = false;  // every chunk on this thread
  bool noMemory = false;
  ReadStatus refused;
  const auto rows = [&] { return static_cast<std::size_t>(batch.rows()); };
  while (!full && !noMemory && refused.ok() && rows() < shape.maxRows &&
         wkbBytes < kBatchWkbBytes) {
    const std::vector<Chunk> chunks =
        nextChunks(pass, shape.maxRows - rows(), threads.segmentsPerChunk);
    if (chunks.empty()) break;
    const std::size_t perChunk = (kBatchWkbBytes - wkbBytes) / chunks.size();
    // Chunk j decoded: its reports made, its rows written into the batch,
    // its room given back, and the pass moved on behind them. False where
    // the batch ends (full, a refused read, no memory) or the chunks are to
    // be decoded again in order (no reader of its own).
    const auto take = [&](std::uint64_t j, std::unique_ptr<ChunkRows> chunkRows) {
      const Chunk& chunk = chunks[j];
      bool goOn = true;
      if (chunkRows->noReader) {
        moveTo(pass, chunk.range, chunk.first);
        inOrder = true;
        spare.giveBack(std::move(chunkRows));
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
      t.bytes = shape.geometry ? bytes : 0;
      if (t.count() > 0) {
        try {
          batch.append(t);
          wkbBytes += t.bytes;
        } catch (const std::bad_alloc&) {
          noMemory = true;
          goOn = false;
        }
      }
      spare.giveBack(std::move(chunkRows));
      return goOn;
    };
    bool done = false;
    if (!inOrder && threads.threads > 1 && chunks.size() > 1 && reader.hasSiblings()) {
      std::vector<std::unique_ptr<SegmentReader>> readers(
          std::min<std::size_t>(threads.threads, chunks.size()));
      done = runInOrder<std::unique_ptr<ChunkRows>>(
          chunks.size(), static_cast<unsigned>(readers.size()),
          [&](unsigned worker, std::uint64_t j) {
            std::unique_ptr<ChunkRows> chunkRows = spare.get();
            if (!readers[worker]) readers[worker] = reader.sibling(kChunkBlockBytes);
            if (!readers[worker]) {
              chunkRows->noReader = true;
              return chunkRows;
            }
            decodeChunk(*readers[worker], chunks[j], needPoints, filter, perChunk, *chunkRows);
            return chunkRows;
          },
          take);
    }
    if (!done) {
      for (std::uint64_t j = 0; j < chunks.size(); ++j) {
        std::unique_ptr<ChunkRows> chunkRows = spare.get();
        decodeChunk(reader, chunks[j], needPoints, filter, perChunk, *chunkRows);
        if (!take(j, std::move(chunkRows))) break;
      }
    }
  }
  const auto letGo = [] { letGoArrowRoom(); };
  if (!refused.ok()) {
    letGo();
    CPLError(CE_Failure, CPLE_FileIO, "%s", refused.message().c_str());
    return EIO;
  }
  if (!noMemory && batch.rows() == 0) {
    letGo();
    return 0;
  }
  if (!noMemory) {
    try {
      batch.finish(out);
      return 0;
    } catch (const std::bad_alloc&) {
    }
  }
  CPLError(CE_Failure, CPLE_OutOfMemory, "%s: no memory for a batch of %lld rows",
           reader.files().indexName.c_str(), static_cast<long long>(batch.rows()));
  return ENOMEM;
}

}  // namespace talvik
