// The shortest text of coordinates (shortest_number.h), remembered. A
// segment starts where the one before it ended, and the lines of a grid
// share their longitudes and latitudes, so most coordinates an export
// writes were written a moment before: a table, slotted by the value's
// bits, keeps the text of the last value that fell on each slot, and a value
// found there is copied, not formatted again. The text is the same either
// way.
#ifndef TALVIK_INSPECT_COORDINATE_TEXTS_H_
#define TALVIK_INSPECT_COORDINATE_TEXTS_H_

#include <cstdint>
#include <cstring>
#include <memory>

#include "database/format/shortest_number.h"

namespace talvik {

class CoordinateTexts {
 public:
  CoordinateTexts() : slots_(new Slot[kSlots]) {}

  // Puts the shortest text of `value` at `at` and returns its end.
  // REQUIRES: room for kShortestMaxChars bytes at `at` (all may be
  // written, whatever the text's length).
  char* put(char* at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
    char& length = slot.text[kLengthAt];
    if (length != 0 && slot.bits == bits) {
      std::memcpy(at, slot.text, kShortestMaxChars);
      return at + length;
    }
    char* const end = putShortest(at, value);
    const auto written = static_cast<std::size_t>(end - at);
    if (written <= kLengthAt) {
      slot.bits = bits;
      std::memcpy(slot.text, at, written);
      length = static_cast<char>(written);
    }
    return end;
  }

 private:
  // 65,536 slots (2 MiB, the same for every data base): room for the
  // latitudes and longitudes of the largest grid with few values falling on
  // one slot (a table a sixteenth of this size formats many afresh).
  static constexpr int kSlotBits = 16;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  // The text's length is held in its last byte (0: an empty slot), so
  // texts of one char less than the longest are kept.
  static constexpr std::size_t kLengthAt = kShortestMaxChars - 1;
  struct Slot {
    std::uint64_t bits = 0;
    char text[kShortestMaxChars] = {};
  };
  std::unique_ptr<Slot[]> slots_;
};

// The shortest text of a single, the last one remembered: for a field whose
// values repeat from segment to segment.
class LastText {
 public:
  // Puts the shortest text of `value` at `at` and returns its end.
  // REQUIRES: room for kShortestMaxChars bytes at `at`.
  char* put(char* at, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (length_ != 0 && bits == bits_) {
      std::memcpy(at, text_, kShortestMaxChars);
      return at + length_;
    }
    char* const end = putShortest(at, value);
    length_ = static_cast<std::size_t>(end - at);
    bits_ = bits;
    std::memcpy(text_, at, length_);
    return end;
  }

 private:
  std::uint32_t bits_ = 0;
  std::size_t length_ = 0;  // 0: none yet
  char text_[kShortestMaxChars] = {};
};

}  // namespace talvik

#endif  // TALVIK_INSPECT_COORDINATE_TEXTS_H_
