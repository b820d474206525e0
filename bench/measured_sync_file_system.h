// The POSIX file layer with its synchronisations either timed or turned into
// no-ops, for the benchmark's runs with and without them; every other call,
// the positioned writes above all, is the POSIX layer's own.
#ifndef TALVIK_BENCH_MEASURED_SYNC_FILE_SYSTEM_H_
#define TALVIK_BENCH_MEASURED_SYNC_FILE_SYSTEM_H_

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "database/files/posix_file_system.h"

namespace talvik::bench {

class MeasuredSyncFileSystem : public PosixFileSystem {
 public:
  explicit MeasuredSyncFileSystem(bool synced) : synced_(synced) {}

  OpenedDirectory openDirectoryOf(const std::string& path) override {
    OpenedDirectory opened = PosixFileSystem::openDirectoryOf(path);
    if (opened.error == 0) {
      opened.directory = std::make_unique<Directory>(*this, std::move(opened.directory));
    }
    return opened;
  }

  // Seconds spent waiting in synchronisations so far.
  double syncSeconds() const { return syncSeconds_; }

 protected:
  std::unique_ptr<PosixWritableFile> adopt(int descriptor, const std::string& path) override {
    return std::make_unique<File>(*this, descriptor, path);
  }

 private:
  class File final : public PosixWritableFile {
   public:
    File(MeasuredSyncFileSystem& layer, int descriptor, const std::string& path)
        : PosixWritableFile(descriptor, path), layer_(layer) {}
    int sync() override {
      return layer_.synced_ ? layer_.timed([&] { return PosixWritableFile::sync(); }) : 0;
    }

   private:
    MeasuredSyncFileSystem& layer_;
  };

  class Directory final : public SyncableDirectory {
   public:
    Directory(MeasuredSyncFileSystem& layer, std::unique_ptr<SyncableDirectory> directory)
        : layer_(layer), directory_(std::move(directory)) {}
    int sync() override {
      return layer_.synced_ ? layer_.timed([&] { return directory_->sync(); }) : 0;
    }

   private:
    MeasuredSyncFileSystem& layer_;
    std::unique_ptr<SyncableDirectory> directory_;
  };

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
