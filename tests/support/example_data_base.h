// The example data base for tests: the files that the typical run (title
// GRID1, code 5, 40°N to 41°N and 106°W to 105°W, both spacings 30 minutes)
// must write, and an independent reader of the coordinate records.
#ifndef TALVIK_TESTS_SUPPORT_EXAMPLE_DATA_BASE_H_
#define TALVIK_TESTS_SUPPORT_EXAMPLE_DATA_BASE_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace talvik::example {

// The dialogue's prompts in the order they come, each as it stands before
// its answer.
inline const std::vector<std::string> kPrompts = {
    "ENTER OUTPUT DATA BASE: ",
    "ENTER TITLE FOR OUTPUT DATA BASE: ",
    "ENTER CODE FOR OUTPUT SEGMENTS: ",
    "ENTER SOUTHERN BOUNDARY(DD,MM,SS,C): ",
    "ENTER NORTHERN BOUNDARY(DD,MM,SS,C): ",
    "ENTER DELTA LATITUDE(DD,MM,SS):      ",
    "ENTER WESTERN BOUNDARY(DDD,MM,SS,C): ",
    "ENTER EASTERN BOUNDARY(DDD,MM,SS,C): ",
    "ENTER DELTA LONGITUDE(DDD,MM,SS):    "};

// The answers of the typical run, one line each, in the order of kPrompts.
inline const std::vector<std::string> kTypicalAnswers = {
    "GRID1",    "GRID1",     "5",         "40,0,0,N", "41,0,0,N",
    "0,30,0",   "106,0,0,W", "105,0,0,W", "0,30,0"};

inline constexpr std::size_t kIndexFileLength = 260;
inline constexpr std::size_t kCoordinateFileLength = 1328;

// The whole index file: the header (12, 5, 83) and the entries of the 12
// segments (first and last point record, code 5, two zero values).
inline std::vector<std::uint8_t> indexFile() {
  // First and last point record of each entry, as MBF singles (bytes 2, 3).
  const std::uint8_t records[12][4] = {
      {0x40, 0x83, 0x60, 0x83}, {0x00, 0x84, 0x10, 0x84}, {0x20, 0x84, 0x30, 0x84},
      {0x40, 0x84, 0x50, 0x84}, {0x60, 0x84, 0x70, 0x84}, {0x00, 0x85, 0x08, 0x85},
      {0x10, 0x85, 0x60, 0x85}, {0x68, 0x85, 0x1C, 0x86}, {0x20, 0x86, 0x48, 0x86},
      {0x4C, 0x86, 0x74, 0x86}, {0x78, 0x86, 0x10, 0x87}, {0x12, 0x87, 0x26, 0x87}};
  std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x40, 0x84, 0x00, 0x00, 0x20, 0x83, 0x00, 0x00,
                                     0x26, 0x87, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (const auto& r : records) {
    const std::uint8_t entry[20] = {0x00, 0x00, r[0], r[1], 0x00, 0x00, r[2], r[3], 0x00, 0x00,
                                    0x20, 0x83, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), entry, entry + 20);
  }
  return bytes;
}

// Records of the coordinate file listed byte for byte: (record, 16 bytes).
inline std::vector<std::pair<int, std::vector<std::uint8_t>>> listedCoordinateRecords() {
  const std::vector<std::uint8_t> lat40 = {0, 0, 0, 0, 0, 0, 0x20, 0x86};
  const std::vector<std::uint8_t> lat405 = {0, 0, 0, 0, 0, 0, 0x22, 0x86};
  const std::vector<std::uint8_t> lat41 = {0, 0, 0, 0, 0, 0, 0x24, 0x86};
  const std::vector<std::uint8_t> lon105 = {0, 0, 0, 0, 0, 0, 0xD2, 0x87};
  const std::vector<std::uint8_t> lon10550 = {0, 0, 0, 0, 0, 0, 0xD3, 0x87};
  const std::vector<std::uint8_t> lon10595 = {0x68, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xD3, 0x87};
  const std::vector<std::uint8_t> lon106 = {0, 0, 0, 0, 0, 0, 0xD4, 0x87};
  auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  return {
      {1, {'G', 'R', 'I', 'D', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
      {2, join(lat41, lon106)},  {3, join(lat40, lon106)},   {4, join(lat40, lon105)},
      {5, join(lat41, lon105)},  {6, join(lat40, lon106)},   {7, join(lat405, lon106)},
      {18, join(lat40, lon106)}, {19, join(lat40, lon10595)}, {28, join(lat40, lon10550)},
      {83, join(lat41, lon105)},
  };
}

// Latitude and longitude in arc-seconds of coordinate records 2 to 83, in
// record order: the four corners, the six meridian pieces, then the six
// parallel pieces of 11 points.
inline std::vector<std::pair<std::int32_t, std::int32_t>> coordinateArcSeconds() {
  std::vector<std::pair<std::int32_t, std::int32_t>> points = {
      {147600, -381600}, {144000, -381600}, {144000, -378000}, {147600, -378000}};
  for (std::int32_t x = -381600; x <= -378000; x += 1800) {
    for (std::int32_t y = 144000; y <= 145800; y += 1800) {
      points.emplace_back(y, x);
      points.emplace_back(y + 1800, x);
    }
  }
  for (std::int32_t y = 144000; y <= 147600; y += 1800) {
    for (std::int32_t x = -381600; x <= -379800; x += 1800) {
      for (std::int32_t z = x; z <= x + 1800; z += 180) points.emplace_back(y, z);
    }
  }
  return points;
}

// The value of an 8-byte MBF double: exponent in byte 7 (0 means zero),
// sign in bit 7 of byte 6, 55 fraction bits below it, bias 129.
inline long double mbfDoubleValue(const std::uint8_t* b) {
  if (b[7] == 0) return 0.0L;
  std::uint64_t fraction = b[6] & 0x7FU;
  for (int i = 5; i >= 0; --i) fraction = fraction << 8 | b[i];
  const long double significand = 1.0L + std::ldexp(static_cast<long double>(fraction), -55);
  const long double value = std::ldexp(significand, static_cast<int>(b[7]) - 129);
  return (b[6] & 0x80U) != 0 ? -value : value;
}

}  // namespace talvik::example

#endif  // TALVIK_TESTS_SUPPORT_EXAMPLE_DATA_BASE_H_
