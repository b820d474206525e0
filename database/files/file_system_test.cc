#include "database/files/file_system.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace talvik {
namespace {

// A file whose stores give the results it is told, one after the other.
class ScriptedFile final : public WritableFile {
 public:
  struct Step {
    std::int64_t stored;
    int refusal;
  };
  explicit ScriptedFile(std::vector<Step> steps) : steps_(std::move(steps)) {}
  int sync() override { return 0; }
  int lock() override { return 0; }
  int testLock() override { return 0; }
  int removeIfEmpty() override { return 0; }
  int truncate(std::uint64_t) override { return 0; }
  int close() override { return 0; }
  std::size_t stores() const { return next_; }

 protected:
  std::int64_t store(std::uint64_t, std::span<const std::uint8_t>) override {
    const Step& step = steps_.at(next_++);
    refusal_ = step.refusal;
    return step.stored;
  }
  int lastRefusal() const override { return refusal_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int refusal_ = 0;
};

// An interrupted write is made again; any other refusal, and any count
// (a short one too), is what the write gives.
TEST(WritableFileTest, InterruptedStoresAreMadeAgainAndNothingElseIs) {
  const std::vector<std::uint8_t> record(16, 0xAB);
  const struct {
    std::vector<ScriptedFile::Step> steps;
    WriteResult expected;
  } cases[] = {
      {{{16, 0}}, {16, 0}},
      {{{9, 0}}, {9, 0}},
      {{{-1, EINTR}, {-1, EINTR}, {16, 0}}, {16, 0}},
      {{{-1, EINTR}, {-1, ENOSPC}}, {0, ENOSPC}},
      {{{-1, EIO}}, {0, EIO}},
  };
  for (const auto& c : cases) {
    ScriptedFile file(c.steps);
    const WriteResult written = file.writeAt(32, record);
    EXPECT_EQ(written.written, c.expected.written);
    EXPECT_EQ(written.error, c.expected.error);
    EXPECT_EQ(file.stores(), c.steps.size());
  }
}

}  // namespace
}  // namespace talvik
