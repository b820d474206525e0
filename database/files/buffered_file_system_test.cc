/*
 * Runs BufferedFileSystem over a MemoryFileSystem to pin down when buffered bytes reach the file
 * below and at which call a refusal there comes back.
 */
#include "database/files/buffered_file_system.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

TEST(BufferedFileSystemTest, AFullMediumIsReportedWhenTheBufferIsHandedOn) {
  MemoryFileSystem below;
  BufferedFileSystem buffered(below);
  OpenedWritable file = buffered.createExclusive("A.LSF");
  ASSERT_EQ(file.error, 0);
  below.limitWrites("A.LSF", 20);
  const Bytes record(16, 0xAB);
  // Both writes succeed despite the limit of 20, because their 32 bytes only sit in the buffer.
  EXPECT_EQ(file.file->writeAt(0, record).written, 16u);
  EXPECT_EQ(file.file->writeAt(16, record).written, 16u);
  // The sync hands on 32 bytes: 20 fit, and the 12 left over turn into ENOSPC.
  EXPECT_EQ(file.file->sync(), ENOSPC);
  EXPECT_EQ(below.contents("A.LSF").size(), 20u);
  below.refuseWrite("A.LSF", EIO);
  // The failed sync emptied the buffer, so this record starts a new one at 32 and does not meet
  // the EIO yet.
  EXPECT_EQ(file.file->writeAt(32, record).written, 16u);
  const WriteResult handedOn = file.file->writeAt(100, record);  // not behind the buffer
  EXPECT_EQ(handedOn.error, EIO);
  EXPECT_EQ(handedOn.written, 0u);
}

// A cut drops the buffered bytes from its length on and hands the rest on
// first: the file below ends where the cut says, whatever was buffered.
TEST(BufferedFileSystemTest, ACutDropsTheBufferedBytesBehindIt) {
  // The buffer covers bytes 32 to 63: a cut at 40 leaves 8 of them to write, a cut at 16 leaves
  // none.
  const struct {
    std::uint64_t length;
    std::vector<std::string> calls;
  } cases[] = {
      {40, {"write A.LSF @32", "truncate A.LSF 40"}},  // within the buffer
      {16, {"truncate A.LSF 16"}},                     // before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    MemoryFileSystem below;
    below.addFile("A.LSF", Bytes(32, 0x11));
    BufferedFileSystem buffered(below);
    OpenedWritable file = buffered.open("A.LSF", OpenAccess::kReadWrite);
    ASSERT_EQ(file.error, 0);
    // Forgets the calls of the setup, so that the list compared below starts with the writes.
    below.clearCalls();
    ASSERT_EQ(file.file->writeAt(32, Bytes(16, 0xAB)).written, 16u);
    ASSERT_EQ(file.file->writeAt(48, Bytes(16, 0xCD)).written, 16u);
    ASSERT_EQ(file.file->truncate(c.length), 0);
    ASSERT_EQ(file.file->sync(), 0);
    EXPECT_EQ(below.contents("A.LSF").size(), c.length);
    std::vector<std::string> calls = c.calls;
    calls.push_back("sync A.LSF");
    EXPECT_EQ(below.calls(), calls);
  }
}

}  // namespace
}  // namespace talvik
