/*
 * Checks the singular and plural wording for counts given as numbers and as text.
 */
#include "database/format/count_text.h"

#include <gtest/gtest.h>

namespace talvik {
namespace {

TEST(CountTextTest, SingularForExactlyOne) {
  EXPECT_EQ(countText(std::uint64_t{1}, "record"), "1 record");
  EXPECT_EQ(countText(std::uint64_t{0}, "record"), "0 records");
  // 21 ends in 1, and 1.5 and 1e+30 begin with it; none of them may pass for one.
  EXPECT_EQ(countText(std::uint64_t{21}, "byte"), "21 bytes");
  EXPECT_EQ(countText("1", "segment"), "1 segment");
  EXPECT_EQ(countText("1.5", "segment"), "1.5 segments");
  EXPECT_EQ(countText("1e+30", "segment"), "1e+30 segments");
  EXPECT_STREQ(isOrAre(std::uint64_t{1}), "is");
  EXPECT_STREQ(isOrAre(std::uint64_t{11}), "are");
  EXPECT_STREQ(isOrAre("0"), "are");
}

}  // namespace
}  // namespace talvik
