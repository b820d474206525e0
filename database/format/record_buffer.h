// The record buffer of one open data base file: exactly one record long,
// zero-filled when created. Values are placed into it field by field; bytes
// a placement does not reach keep what they held before, and storing the
// record leaves the buffer as it is.
#ifndef TALVIK_DATABASE_RECORD_BUFFER_H_
#define TALVIK_DATABASE_RECORD_BUFFER_H_

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/failure_code.h"
#include "database/format/mbf.h"
#include "database/format/records.h"

namespace talvik {

class RecordBuffer {
 public:
  // REQUIRES: 0 < length <= kMaxRecordLength.
  explicit RecordBuffer(std::size_t length = kMaxRecordLength);

  std::size_t length() const { return length_; }
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), length_}; }

  // Places the MBF single (4-byte field) or MBF double (8-byte field) of the
  // value. On failure (failures::kOverflow) the buffer is left unchanged.
  // REQUIRES: field.width matches the encoding; field.end() <= length().
  // Inline: they run for every number of every record.
  FailureCode placeSingle(RecordField field, float value) {
    MbfSingle encoded;
    const FailureCode failed = toMbfSingle(value, encoded);
    if (failed.ok()) store(field, encoded);
    return failed;
  }
  FailureCode placeDouble(RecordField field, double value) {
    MbfDouble encoded;
    const FailureCode failed = toMbfDouble(value, encoded);
    if (failed.ok()) store(field, encoded);
    return failed;
  }

  // Places text cut or blank-padded to the field's width.
  // REQUIRES: field.end() <= length().
  void placeText(RecordField field, std::string_view text);

  // Places zero bytes over the whole field.
  // REQUIRES: field.end() <= length().
  void placeZeros(RecordField field) {
    assert(field.end() <= length_);
    std::fill_n(bytes_.begin() + field.offset, field.width, std::uint8_t{0});
  }

 private:
  template <std::size_t N>
  void store(RecordField field, const std::array<std::uint8_t, N>& encoded) {
    assert(field.width == N && field.end() <= length_);
    std::copy(encoded.begin(), encoded.end(), bytes_.begin() + field.offset);
  }

  std::array<std::uint8_t, kMaxRecordLength> bytes_{};
  std::size_t length_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_RECORD_BUFFER_H_
