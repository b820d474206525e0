// The layer's Arrow stream (SegdbLayer::GetNextArrowArray, segdb_layer.h):
// the batches of segdb_arrow_stream.h on the layer's own pass, and GDAL's
// evaluation of an attribute filter on each of them from GDAL 3.8 on.
#include "gdal/segdb_layer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "gdal/exception_barrier.h"
#include "gdal/segdb_arrow_stream.h"

namespace talvik {

int SegdbLayer::GetNextArrowArray(struct ArrowArrayStream* stream, struct ArrowArray* out) {
  const std::optional<ArrowBatchShape> shape = nativeBatchShape(
      m_aosArrowArrayStreamOptions.List(), geometryIgnored_, fieldIgnored_);
  // Another attribute filter than one that names a segment: from GDAL 3.8
  // on, GDAL's own evaluation on each batch, where its columns are there.
  const bool filtered = m_poAttrQuery != nullptr && !namedSegment_;
  bool served = shape.has_value();
  OGRGeometry* const spatial = m_poFilterGeom;
  if (served && filtered) {
#if SEGDB_GDAL_3_8
    served = arrowColumnsHold(*shape, CPLStringList(m_poAttrQuery->GetUsedFields()));
    ArrowSchema schema;
    if (served && stream->get_schema(stream, &schema) == 0) {
      m_poFilterGeom = nullptr;  // the native stream's own
      served = CanPostFilterArrowArray(&schema);
      m_poFilterGeom = spatial;
      schema.release(&schema);
    }
#else
    served = false;
#endif
  }
  if (!served) return OGRLayer::GetNextArrowArray(stream, out);
  return guarded("SEGDB: reading an Arrow batch", int{ENOMEM}, [&] {
    std::memset(out, 0, sizeof(*out));
    if (!planned_) planPass();
    if (streamFailed_) return 0;
    ArrowSpatialFilter filter{m_sFilterEnvelope, m_bFilterIsEnvelope != FALSE,
                              [&](const GByte* wkb, std::size_t bytes) {
                                OGRGeometry* line = nullptr;
                                OGRGeometryFactory::createFromWkb(wkb, nullptr, &line, bytes);
                                const std::unique_ptr<OGRGeometry> held(line);
                                return line != nullptr && FilterGeometry(line) != FALSE;
                              }};
    const ArrowReports reports{
        [&](const ReadStatus& status) { warnUnreadable(status); },
        [](const std::string& reason) {
          CPLError(CE_Warning, CPLE_AppDefined, "%s; the feature has no geometry", reason.c_str());
        }};
    for (;;) {
      const int result = nextArrowBatch(*reader_, {ranges_, rangeAt_, next_}, *shape,
                                        spatial != nullptr ? &filter : nullptr, reports,
                                        arrowThreads(), out);
      if (result == EIO) streamFailed_ = true;
      // At the pass's end, what GetNextFeature says there.
      if (result == 0 && out->release == nullptr) nextFeature();
      if (result != 0 || out->release == nullptr || !filtered) return result;
#if SEGDB_GDAL_3_8
      ArrowSchema schema;
      if (stream->get_schema(stream, &schema) != 0) return EIO;
      m_poFilterGeom = nullptr;
      PostFilterArrowArray(&schema, out, nullptr);
      m_poFilterGeom = spatial;
      schema.release(&schema);
#endif
      if (out->length > 0) return 0;
      out->release(out);
    }
  });
}

}  // namespace talvik
