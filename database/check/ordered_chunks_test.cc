#include "database/check/ordered_chunks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace talvik {
namespace {

// Chunks finished out of order (later ones sooner) are taken in order, each
// once, with each worker on one thread; a take that says stop ends the run.
TEST(OrderedChunksTest, TakesEveryChunkInOrderUntilTold) {
  struct Case {
    std::uint64_t chunks;
    unsigned workers;
    std::uint64_t stopAfter;  // chunks taken before take() says stop
  };
  for (const Case c : {Case{0, 3, 0}, Case{1, 4, 1}, Case{40, 3, 40}, Case{40, 5, 7}}) {
    std::vector<std::uint64_t> taken;
    std::vector<std::thread::id> threadOf(c.workers);
    std::atomic<bool> mixed = false;
    std::atomic<std::uint64_t> done = 0;
    const bool ran = runInOrder<std::uint64_t>(
        c.chunks, c.workers,
        [&](unsigned worker, std::uint64_t j) {
          if (threadOf[worker] == std::thread::id{}) threadOf[worker] = std::this_thread::get_id();
          if (threadOf[worker] != std::this_thread::get_id()) mixed = true;
          std::this_thread::sleep_for(std::chrono::microseconds(j % 3 == 0 ? 300 : 0));
          ++done;
          return j * 10;
        },
        [&](std::uint64_t j, std::uint64_t result) {
          EXPECT_EQ(result, j * 10);
          taken.push_back(j);
          return taken.size() < c.stopAfter;
        });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(mixed);
    ASSERT_EQ(taken.size(), c.stopAfter) << c.chunks << " chunks, " << c.workers << " workers";
    for (std::uint64_t j = 0; j < taken.size(); ++j) EXPECT_EQ(taken[j], j);
    // No more than the window of chunks is done ahead of the last one taken.
    EXPECT_LE(done.load(), c.stopAfter + 2 * c.workers);
  }
}

}  // namespace
}  // namespace talvik
