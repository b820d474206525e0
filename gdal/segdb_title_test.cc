#include "gdal/segdb_title.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/segdb_test_support.h"

namespace talvik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_support::CollectedErrors;

// What a title taken from a layer name or from TITLE is warned of: a cut,
// and the name GDAL gives an SQL statement's result, which tells nothing of
// the data; a title given as SELECT is meant.
TEST(SegdbTitleTest, ACutTitleAndTheNameOfAnSqlResultAreWarnedOf) {
  const std::string select =
      "SEGDB: the title is SELECT, the name GDAL gives the result of an SQL statement; name the "
      "layer with -nln, or give the title with -dsco TITLE=";
  struct Case {
    std::string_view what;
    std::string given;
    std::string bytes;
    std::vector<std::string> warnings;
  } const cases[] = {
      {kLayerNameAsTitle, "coast", "coast           ", {}},
      {kLayerNameAsTitle, "SELECT", "SELECT          ", {select}},
      {kTitleOption, "SELECT", "SELECT          ", {}},
      {kLayerNameAsTitle, "select", "select          ", {}},
      {kTitleOption, "Coastlines of the north", "Coastlines of th",
       {"SEGDB: TITLE 'Coastlines of the north' is cut to the 16 characters of a title: "
        "'Coastlines of th'"}},
  };
  for (const Case& c : cases) {
    CollectedErrors errors;
    const TitleEncoding encoded = encodeTitle(c.given);
    ASSERT_TRUE(encoded.ok()) << c.given;
    EXPECT_EQ(encoded.bytes, c.bytes);
    warnOfCutTitle(c.what, c.given, encoded);
    EXPECT_EQ(errors.texts(CE_Warning), c.warnings) << c.given;
    EXPECT_THAT(errors.texts(CE_Failure), IsEmpty());
  }
}

}  // namespace
}  // namespace talvik
