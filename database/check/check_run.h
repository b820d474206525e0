// How one data base check runs, for whoever starts one and for the parts of
// the check: what it counts, what it reports as it goes, and how it shares
// out its work.
#ifndef TALVIK_DATABASE_CHECK_RUN_H_
#define TALVIK_DATABASE_CHECK_RUN_H_

#include <cstdint>
#include <functional>

namespace talvik {

struct CheckCounts {
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
};

// Called now and then with the segments checked so far and their total.
using CheckProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// How the check shares out its work: chunks of segmentsPerChunk segments,
// checked by up to `threads` threads. One thread, or a single chunk, checks
// the segments one after the other.
struct CheckSplit {
  unsigned threads = 0;  // 0: one per processor, at most kMaxThreads
  std::uint64_t segmentsPerChunk = 32768;
  static constexpr unsigned kMaxThreads = 8;
};

}  // namespace talvik

#endif  // TALVIK_DATABASE_CHECK_RUN_H_
