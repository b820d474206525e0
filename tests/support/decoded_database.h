// Test support: reads the bytes of a data base back into numbers, decoding
// MBF independently of the writer's encoders.
#ifndef TALVIK_TESTS_SUPPORT_DECODED_DATABASE_H_
#define TALVIK_TESTS_SUPPORT_DECODED_DATABASE_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvik::test_support {

using Bytes = std::vector<std::uint8_t>;

// Value: 0 when E = 0, else (-1)^sign (1 + fraction / 2^23) 2^(E - 129).
inline double decodeMbfSingle(const std::uint8_t* b) {
  if (b[3] == 0) return 0.0;
  const std::uint32_t fraction = (std::uint32_t{b[2] & 0x7FU} << 16) |
                                 (std::uint32_t{b[1]} << 8) | b[0];
  const double value = std::ldexp(static_cast<double>(fraction | 0x800000U), b[3] - 129 - 23);
  return (b[2] & 0x80U) != 0 ? -value : value;
}

// Value: 0 when E = 0, else (-1)^sign (1 + fraction / 2^55) 2^(E - 129).
// Exact for the doubles this system stores (the lowest 3 fraction bits 0).
inline double decodeMbfDouble(const std::uint8_t* b) {
  if (b[7] == 0) return 0.0;
  std::uint64_t fraction = b[6] & 0x7FU;
  for (int i = 5; i >= 0; --i) fraction = (fraction << 8) | b[i];
  const double value =
      std::ldexp(static_cast<double>(fraction | (std::uint64_t{1} << 55)), b[7] - 129 - 55);
  return (b[6] & 0x80U) != 0 ? -value : value;
}

struct DecodedPoint {
  double latitude;
  double longitude;
};

struct DecodedEntry {
  double firstPointRecord, lastPointRecord, segmentCode, auxValue1, auxValue2;
};

struct DecodedDatabase {
  double segmentCount = 0, pointHeaderCount = 0, lastPointRecord = 0;
  std::vector<DecodedEntry> entries;  // index records 2 onward
  std::vector<DecodedPoint> records;  // coordinate records 2 onward (record r at r - 2)
};

// REQUIRES: the index holds at least its header record.
inline DecodedDatabase decodeDatabase(const Bytes& index, const Bytes& coordinates) {
  DecodedDatabase db;
  db.segmentCount = decodeMbfSingle(&index[0]);
  db.pointHeaderCount = decodeMbfSingle(&index[4]);
  db.lastPointRecord = decodeMbfSingle(&index[8]);
  for (std::size_t at = 20; at + 20 <= index.size(); at += 20) {
    const std::uint8_t* r = &index[at];
    db.entries.push_back({decodeMbfSingle(r), decodeMbfSingle(r + 4), decodeMbfSingle(r + 8),
                          decodeMbfSingle(r + 12), decodeMbfSingle(r + 16)});
  }
  for (std::size_t at = 16; at + 16 <= coordinates.size(); at += 16) {
    db.records.push_back({decodeMbfDouble(&coordinates[at]), decodeMbfDouble(&coordinates[at + 8])});
  }
  return db;
}

// The bytes of record `record` (from 1) of a file of `length`-byte records.
inline Bytes recordBytes(const Bytes& file, std::size_t record, std::size_t length) {
  const auto from = file.begin() + static_cast<std::ptrdiff_t>((record - 1) * length);
  return Bytes(from, from + static_cast<std::ptrdiff_t>(length));
}

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_DECODED_DATABASE_H_
