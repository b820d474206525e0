/*
 * Assembles one record in memory by placing encoded numbers and blank-padded text at the offsets
 * their fields give.
 */
#include "database/record_buffer.h"

#include <algorithm>
#include <cassert>

#include "database/mbf.h"

namespace talvik {

RecordBuffer::RecordBuffer(std::size_t length) : length_(length) {
  assert(length > 0 && length <= kMaxRecordLength);
}

FailureCode RecordBuffer::placeSingle(RecordField field, float value) {
  assert(field.width == 4 && field.end() <= length_);
  MbfSingle encoded;
  // The number is encoded into a local array first, so an overflow returns before the record's
  // bytes are touched.
  if (const FailureCode failed = toMbfSingle(value, encoded); failed.failed()) return failed;
  std::copy(encoded.begin(), encoded.end(), bytes_.begin() + field.offset);
  return kNoFailure;
}

FailureCode RecordBuffer::placeDouble(RecordField field, double value) {
  assert(field.width == 8 && field.end() <= length_);
  MbfDouble encoded;
  if (const FailureCode failed = toMbfDouble(value, encoded); failed.failed()) return failed;
  std::copy(encoded.begin(), encoded.end(), bytes_.begin() + field.offset);
  return kNoFailure;
}

// Text longer than the field is cut without a failure; shorter text is padded, so five characters
// in a field of 16 get 11 blanks.
void RecordBuffer::placeText(RecordField field, std::string_view text) {
  assert(field.end() <= length_);
  for (std::size_t i = 0; i < field.width; ++i) {
    bytes_[field.offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  }
}

}  // namespace talvik

