// The POSIX file layer with its synchronisations either timed or turned into
// no-ops, for the benchmark's runs with and without them; every other call
// goes straight to the POSIX layer.
#ifndef TALVIK_BENCH_MEASURED_SYNC_FILE_SYSTEM_H_
#define TALVIK_BENCH_MEASURED_SYNC_FILE_SYSTEM_H_

#include <chrono>
#include <string>

#include "database/posix_file_system.h"

namespace talvik::bench {

class MeasuredSyncFileSystem : public PosixFileSystem {
 public:
  explicit MeasuredSyncFileSystem(bool synced) : synced_(synced) {}

  int sync(FileHandle file) override {
    return synced_ ? timed([&] { return PosixFileSystem::sync(file); }) : 0;
  }
  int syncDirectory(const std::string& path) override {
    return synced_ ? timed([&] { return PosixFileSystem::syncDirectory(path); }) : 0;
  }

  // Seconds spent waiting in synchronisations so far.
  double syncSeconds() const { return syncSeconds_; }

 private:
  template <typename Call>
  int timed(Call call) {
    const auto start = std::chrono::steady_clock::now();
    const int result = call();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    syncSeconds_ += elapsed.count();
    return result;
  }

  const bool synced_;
  double syncSeconds_ = 0.0;
};

}  // namespace talvik::bench

#endif  // TALVIK_BENCH_MEASURED_SYNC_FILE_SYSTEM_H_
