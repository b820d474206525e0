/*
 * Checks splitAnswer through tables of answer lines, each paired with the field kinds it is split
 * into. The accepted cases compare converted numbers and text; the rejected ones compare the
 * failure code and check that the output vector was left alone. Single and double fields get the
 * same kind of input where their ranges or precision differ.
 */
#include "console/answer_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace talvik {
namespace {

constexpr std::array kText{FieldKind::kText};
constexpr std::array kSingle{FieldKind::kSingle};
constexpr std::array kDouble{FieldKind::kDouble};
constexpr std::array kTwoDoubles{FieldKind::kDouble, FieldKind::kDouble};
constexpr std::array kAngle{FieldKind::kDouble, FieldKind::kDouble, FieldKind::kDouble,
                            FieldKind::kText};

TEST(SplitAnswer, AngleAnswers) {
  struct Case {
    const char* answer;
    std::array<double, 3> numbers;
    const char* text;
  };
  // The second row ends in a comma, so the Text field exists but is empty, whereas "40,30,15"
  // without it is rejected below. An empty number field between commas reads as 0.
  const Case cases[] = {
      {"40,30,15,N", {40, 30, 15}, "N"},
      {"40,30,15,", {40, 30, 15}, ""},
      {"40,,15,N", {40, 0, 15}, "N"},
      {" 40 , 30 ,\t15 , N ", {40, 30, 15}, "N"},
      {"-1.5,&H10,1D2,s", {-1.5, 16, 100}, "s"},
  };
  for (const Case& c : cases) {
    std::vector<AnswerField> values;
    const AnswerSplit split = splitAnswer(c.answer, kAngle, values);
    ASSERT_TRUE(split.accepted) << c.answer;
    ASSERT_EQ(values.size(), 4u);
    // Exact comparison is sound here, since all the expected numbers are represented exactly in
    // binary.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(values[i].number, c.numbers[i]) << c.answer;
    EXPECT_EQ(values[3].text, c.text) << c.answer;
  }
}

TEST(SplitAnswer, TextFields) {
  struct Case {
    const char* answer;
    const char* text;
  };
  // Only spaces are trimmed from the end of plain text: a tab stops the trimming, so "\t " loses
  // its space and keeps the tab. Quoted text keeps its leading blanks.
  const Case cases[] = {
      {"", ""},
      {"GRID1", "GRID1"},
      {"  lower Case", "lower Case"},
      {"trailing   ", "trailing"},
      {"tabs\t\t", "tabs\t\t"},
      {"tab then space\t ", "tab then space\t"},
      {"\"ab, cd\"", "ab, cd"},
      {"\"  lead\"  ", "  lead"},
      {"\"unclosed, still text", "unclosed, still text"},
      {"\"\"", ""},
      {"a\"b", "a\"b"},
  };
  for (const Case& c : cases) {
    std::vector<AnswerField> values;
    // The assertion stops the test on a rejection, because `values` would then be empty and
    // values[0] out of range.
    ASSERT_TRUE(splitAnswer(c.answer, kText, values).accepted) << c.answer;
    EXPECT_EQ(values[0].text, c.text) << c.answer;
  }
}

TEST(SplitAnswer, EmptyNumberFieldIsZero) {
  for (auto fields : {std::span<const FieldKind>(kSingle), std::span<const FieldKind>(kDouble)}) {
    std::vector<AnswerField> values;
    ASSERT_TRUE(splitAnswer("", fields, values).accepted);
    EXPECT_EQ(values[0].number, 0.0);
  }
}

TEST(SplitAnswer, SingleFieldsHoldSinglePrecisionValues) {
  std::vector<AnswerField> values;
  ASSERT_TRUE(splitAnswer("0.1", kSingle, values).accepted);
  // The expected value is 0.1f widened, which differs from the double 0.1, so a field that skipped
  // the rounding to single would fail.
  EXPECT_EQ(values[0].number, static_cast<double>(0.1f));
  // All sixteen bits are set, and the result is the signed value -1, not 65535.
  ASSERT_TRUE(splitAnswer("&HFFFF", kSingle, values).accepted);
  EXPECT_EQ(values[0].number, -1.0);
}

TEST(SplitAnswer, Rejections) {
  struct Case {
    const char* answer;
    std::span<const FieldKind> fields;
    FailureCode shown;
  };
  // A layout rejection carries kNoFailure, a number's rejection its own code. For "" with two
  // doubles, the first field converts to 0 and the line is then rejected because no comma follows.
  const Case cases[] = {
      {"", kTwoDoubles, kNoFailure},            // too few fields
      {"40,30,15", kAngle, kNoFailure},         // too few fields
      {"40,30,15,N,X", kAngle, kNoFailure},     // too many fields
      {"40 30 15 N", kAngle, kNoFailure},       // N where a comma is due
      {"a,b", kText, kNoFailure},               // the comma ends the field
      {"\"a\" b", kText, kNoFailure},           // text after the closing quote
      {"\"a\",", kText, kNoFailure},
      {"1,", kDouble, kNoFailure},
      {"12x", kDouble, kNoFailure},
      {"1E39", kSingle, failures::kOverflow},
      {"1E400", kDouble, failures::kOverflow},
      {"1.5%", kSingle, failures::kTypeMismatch},
      {"1.5%,", kSingle, failures::kTypeMismatch},  // the first problem met decides
      {"1,1E400", kTwoDoubles, failures::kOverflow},
  };
  for (const Case& c : cases) {
    // The seeded entry shows that a rejection neither clears nor partly fills the vector, even in
    // "1,1E400", where the first field had already converted.
    std::vector<AnswerField> values{AnswerField{"untouched", 7.0}};
    const AnswerSplit split = splitAnswer(c.answer, c.fields, values);
    EXPECT_FALSE(split.accepted) << c.answer;
    EXPECT_EQ(split.failure, c.shown) << c.answer;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].text, "untouched");
  }
}

TEST(SplitAnswer, DoubleFieldTakesLargeValues) {
  std::vector<AnswerField> values;
  // 1e39 lies beyond the single-precision maximum of about 3.4e38 but well within a double, so the
  // same size of number that overflows a single field above is accepted here.
  ASSERT_TRUE(splitAnswer("1D39", kDouble, values).accepted);
  EXPECT_EQ(values[0].number, 1e39);
}

}  // namespace
}  // namespace talvik
