// The record buffer of one open data base file: exactly one record long,
// zero-filled when created. Values are placed into it field by field; bytes
// a placement does not reach keep what they held before, and storing the
// record leaves the buffer as it is.
#ifndef TALVIK_DATABASE_RECORD_BUFFER_H_
#define TALVIK_DATABASE_RECORD_BUFFER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/failure_code.h"
#include "database/records.h"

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
  FailureCode placeSingle(RecordField field, float value);
  FailureCode placeDouble(RecordField field, double value);

  // Places text cut or blank-padded to the field's width.
  // REQUIRES: field.end() <= length().
  void placeText(RecordField field, std::string_view text);

 private:
  std::array<std::uint8_t, kMaxRecordLength> bytes_{};
  std::size_t length_;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_RECORD_BUFFER_H_
