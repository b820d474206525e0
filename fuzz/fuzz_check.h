// Checks shared by the fuzz targets: a broken property stops the run at
// once, so the fuzzer keeps the input that broke it.
#ifndef TALVIK_FUZZ_FUZZ_CHECK_H_
#define TALVIK_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "tests/support/console_fakes.h"

namespace talvik::fuzz {

inline void require(bool property) {
  if (!property) __builtin_trap();
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One to four field kinds from one byte: bits 0-1 the count less one, bits
// 2-7 the kinds as base-3 digits.
inline std::vector<FieldKind> fieldsOf(std::uint8_t choice) {
  std::vector<FieldKind> fields;
  unsigned kinds = choice >> 2u;
  for (unsigned f = 0; f <= (choice & 3u); ++f, kinds /= 3) {
    fields.push_back(static_cast<FieldKind>(kinds % 3));
  }
  return fields;
}

// The cursor stands on the screen, and row 25 is blank unless `row25Used`
// (the cursor was put there).
inline void requireSoundScreen(const Screen& screen, bool row25Used) {
  require(screen.row() >= 1 && screen.row() <= kScreenRows);
  require(screen.column() >= 1 && screen.column() <= kLineWidth + 1);
  require(row25Used || screen.rowText(kScreenRows) == std::string(kLineWidth, ' '));
}

// The display shows exactly the logical screen.
inline void requireDisplayMirrors(const Screen& screen, const test_support::RecordingDisplay& display) {
  for (int r = 1; r <= kScreenRows; ++r) require(display.row(r) == screen.rowText(r));
}

}  // namespace talvik::fuzz

#endif  // TALVIK_FUZZ_FUZZ_CHECK_H_
