// Work cut into chunks, done by a few threads side by side and handed back
// in the order of the chunks: work(worker, j) runs on a thread of its own
// (worker 0 to workers - 1, one thread each, so a worker's state needs no
// lock), take(j, result) on the calling thread, for j = 0, 1, 2 ... in turn.
// At most 2 * workers chunks are done ahead of the one taken last, so the
// results held at any time stay few. When take() returns false, no further
// chunk is started and none is taken any more.
#ifndef TALVIK_DATABASE_ORDERED_CHUNKS_H_
#define TALVIK_DATABASE_ORDERED_CHUNKS_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace talvik {

// Returns false, having done nothing, when not a single thread could be
// started; true when every chunk was taken or take() said to stop.
// REQUIRES: workers > 0; work and take outlive the call.
template <class Result, class Work, class Take>
bool runInOrder(std::uint64_t chunks, unsigned workers, Work&& work, Take&& take) {
  const std::uint64_t window = 2 * std::uint64_t{workers};
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t handedOut = 0, taken = 0;
  bool stop = false;
  auto loop = [&](unsigned worker) {
    for (;;) {
      std::uint64_t j;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || handedOut == chunks || handedOut < taken + window; });
        if (stop || handedOut == chunks) return;
        j = handedOut++;
      }
      Result result = work(worker, j);
      {
        std::lock_guard lock(mutex);
        slots[j % window].emplace(std::move(result));
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < workers; ++worker) {
    try {
      threads.emplace_back(loop, worker);
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  if (threads.empty()) return false;
  for (std::uint64_t j = 0; j < chunks; ++j) {
    Result result;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[j % window].has_value(); });
      result = std::move(*slots[j % window]);
      slots[j % window].reset();
      taken = j + 1;
    }
    changed.notify_all();
    if (!take(j, std::move(result))) break;
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  return true;
}

}  // namespace talvik

#endif  // TALVIK_DATABASE_ORDERED_CHUNKS_H_
