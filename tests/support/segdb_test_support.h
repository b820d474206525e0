// Test support for the SEGDB driver inside a test program: files put into
// GDAL's in-memory files, and GDAL's errors collected while a test runs.
#ifndef TALVIK_TESTS_SUPPORT_SEGDB_TEST_SUPPORT_H_
#define TALVIK_TESTS_SUPPORT_SEGDB_TEST_SUPPORT_H_

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_feature.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/generated_database.h"

namespace talvik::test_support {

// A data set GDALOpenEx or Create gave, closed when it goes.
struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;
using Feature = std::unique_ptr<OGRFeature>;

// Writes `bytes` as the file `path` (any VSI path, /vsimem/ above all).
inline void putFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  if (file == nullptr) return;
  VSIFWriteL(bytes.data(), 1, bytes.size(), file);
  VSIFCloseL(file);
}

// The bytes of the in-memory file `path` (/vsimem/); none when it is not one.
inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
  vsi_l_offset length = 0;
  GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
  if (data == nullptr) return {};
  return {data, data + length};
}

struct GdalMessage {
  CPLErr type;
  std::string text;
};

// Collects every error and warning GDAL reports while it exists, instead of
// printing them.
class CollectedErrors {
 public:
  CollectedErrors() { CPLPushErrorHandlerEx(collect, this); }
  ~CollectedErrors() { CPLPopErrorHandler(); }
  CollectedErrors(const CollectedErrors&) = delete;
  CollectedErrors& operator=(const CollectedErrors&) = delete;

  const std::vector<GdalMessage>& messages() const { return messages_; }
  std::vector<std::string> texts(CPLErr type) const {
    std::vector<std::string> found;
    for (const GdalMessage& m : messages_) {
      if (m.type == type) found.push_back(m.text);
    }
    return found;
  }

 private:
  static void CPL_STDCALL collect(CPLErr type, CPLErrorNum, const char* text) {
    auto* self = static_cast<CollectedErrors*>(CPLGetErrorHandlerUserData());
    self->messages_.push_back({type, text});
  }
  std::vector<GdalMessage> messages_;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_SEGDB_TEST_SUPPORT_H_
