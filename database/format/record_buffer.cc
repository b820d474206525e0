/*
 * Keeps a record's length within the fixed array and writes text byte by byte, so a placement
 * covers exactly its field, cut or blank-padded.
 */
#include "database/format/record_buffer.h"

#include <algorithm>
#include <cassert>

namespace talvik {

RecordBuffer::RecordBuffer(std::size_t length) : length_(length) {
  assert(length > 0 && length <= kMaxRecordLength);
}

void RecordBuffer::placeText(RecordField field, std::string_view text) {
  assert(field.end() <= length_);
  for (std::size_t i = 0; i < field.width; ++i) {
    bytes_[field.offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  }
}

}  // namespace talvik

