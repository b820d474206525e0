/*
 * Checks a failure's text with both optional parts and with neither.
 */
#include "base/status.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace talvik {
namespace {

TEST(StatusTest, TextGivesTheFailureTheFileAndThePlatformsWords) {
  EXPECT_TRUE(Status().ok());
  // The C library words ENOSPC, so the expected ending can differ between platforms.
  EXPECT_EQ(statusText(Status(failures::kDiskFull, "GRID1.LSF", ENOSPC)),
            "Disk full (61), GRID1.LSF: No space left on device");
  EXPECT_EQ(statusText(Status(failures::kOverflow)), "Overflow (6)");
}

}  // namespace
}  // namespace talvik
