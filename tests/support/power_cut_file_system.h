// A file layer in memory that records every step that reaches a medium (a
// file made, a write, a cut, a synchronisation, a removal), so that a test
// can ask what a power cut after any step leaves: the files as the medium
// holds them, each write (or cut) not yet synchronised kept or dropped as the
// test chooses, as a disk that reorders its writes may. A file's
// synchronisation makes everything written to it durable; the
// names of files made or removed count as durable at once (the writers
// synchronise their directory at the end, which the test does not need to
// model to judge the records).
//
// Locks are taken and tested as by one writer alone: they never conflict.
// The medium may be given a size (fillAt): a write that would take the files
// beyond it stores what fits, a short count, as a full medium does.
#ifndef TALVIK_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_
#define TALVIK_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/files/file_system.h"

namespace talvik::test_support {

class PowerCutFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Files = std::map<std::string, Bytes>;

  enum class StepKind { kCreate, kWrite, kTruncate, kSync, kRemove };
  struct Step {
    StepKind kind;
    std::string path;
    std::uint64_t offset = 0;  // of a write; the length of a cut
    Bytes bytes;               // of a write
  };

  // A file that is there, durable, before the first step.
  void addFile(const std::string& path, Bytes contents);
  // The medium holds `bytes` in all its files.
  void fillAt(std::uint64_t bytes) { capacity_ = bytes; }
  // How many bytes of a write of `length` at `offset` of `path` fit.
  std::size_t room(const std::string& path, std::uint64_t offset, std::size_t length) const;

  OpenedWritable open(const std::string& path, OpenAccess access) override;
  OpenedWritable createExclusive(const std::string& path) override;
  OpenedDirectory openDirectoryOf(const std::string& path) override;
  OpenedReadable openForReading(const std::string& path) override;

  const std::vector<Step>& steps() const { return steps_; }
  // The files after the first `count` steps and a power cut: each
  // unsynchronised write and cut kept where `keep(step)` says so, dropped
  // elsewhere.
  Files afterCut(std::size_t count, const std::function<bool(const Step&)>& keep) const;
  // The files as they stand (every step kept).
  const Files& files() const { return files_; }

  // Used by the files it gives.
  void record(Step step);

 private:
  Files initial_;
  Files files_;
  std::vector<Step> steps_;
  std::uint64_t capacity_ = UINT64_MAX;
};

}  // namespace talvik::test_support

#endif  // TALVIK_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_
