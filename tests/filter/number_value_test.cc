#include "internal/number_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/param_name.h"

namespace tarnwick {
namespace {

struct ValueCase {
  std::string_view text;
  double value;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " is " << c.value;
}

class NumberValueReads : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumberValueReads, GivesTheValue) {
  const std::string text(GetParam().text);
  const std::optional<double> value = number_value(text);
  ASSERT_TRUE(value.has_value()) << "text \"" << text << "\"";
  EXPECT_DOUBLE_EQ(*value, GetParam().value) << "text \"" << text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    ShortTexts, NumberValueReads,
    ::testing::Values(
        // digits, alone and in pairs
        ValueCase{"", 0}, ValueCase{"7", 7}, ValueCase{"12", 12}, ValueCase{"00", 0},
        ValueCase{"09", 9}, ValueCase{"99", 99},
        // blanks, tabs and line feeds before; blanks and CRs anywhere
        ValueCase{" 5", 5}, ValueCase{"5 ", 5}, ValueCase{"\t5", 5}, ValueCase{"\n5", 5},
        ValueCase{"\r5", 5}, ValueCase{"5\r", 5}, ValueCase{"  ", 0},
        // signs
        ValueCase{"-1", -1}, ValueCase{"+3", 3}, ValueCase{"-", 0}, ValueCase{"+-", 0},
        ValueCase{"--", 0}, ValueCase{"1-", 1}, ValueCase{"-.", 0},
        // fractions
        ValueCase{".5", 0.5}, ValueCase{".6", 0.6}, ValueCase{".0", 0}, ValueCase{".9", 0.9},
        ValueCase{"1.", 1}, ValueCase{".", 0}, ValueCase{"..", 0}, ValueCase{"5.", 5},
        // exponents: a letter without digits is exponent 0; no digit before
        // the exponent gives 0
        ValueCase{"5E", 5}, ValueCase{"5e", 5}, ValueCase{"5D", 5}, ValueCase{"5d", 5},
        ValueCase{"E5", 0}, ValueCase{"d9", 0}, ValueCase{"E", 0},
        // octal form
        ValueCase{"&0", 0}, ValueCase{"&7", 7}, ValueCase{"&3", 3}, ValueCase{"&8", 0},
        ValueCase{"&9", 0}, ValueCase{"&H", 0}, ValueCase{"&h", 0}, ValueCase{"&O", 0},
        ValueCase{"&o", 0}, ValueCase{"&-", 0}, ValueCase{"&+", 0}, ValueCase{"&", 0},
        ValueCase{"&&", 0}, ValueCase{" &", 0},
        // the number ends at the first byte that does not fit
        ValueCase{"A", 0}, ValueCase{"A5", 0}, ValueCase{")", 0}, ValueCase{")5", 0},
        ValueCase{"5)", 5}, ValueCase{"5A", 5}, ValueCase{"5%", 5}, ValueCase{"5&", 5},
        ValueCase{"-%", 0}, ValueCase{"%5", 0}, ValueCase{"&%", 0}),
    test::named_by_text<ValueCase>);

INSTANTIATE_TEST_SUITE_P(
    LongerTexts, NumberValueReads,
    ::testing::Values(ValueCase{"1.5E2", 150}, ValueCase{"-2.5", -2.5}, ValueCase{"1E-1", 0.1},
                      ValueCase{"25D-1", 2.5}, ValueCase{"1 2", 12}, ValueCase{"- 1\r2 . 5", -12.5},
                      ValueCase{"1.2.3", 1.2}, ValueCase{"3E+", 3}, ValueCase{" \t\n&3", 3},
                      // a carriage return is passed over only by the decimal form, so
                      // the "&" after it ends an empty number
                      ValueCase{"\r&3", 0}, ValueCase{"0E99999", 0}, ValueCase{"12%", 12}),
    test::named_by_text<ValueCase>);

class NumberValueFails : public ::testing::TestWithParam<std::string_view> {};

TEST_P(NumberValueFails, CannotBeRead) {
  const std::string text(GetParam());
  EXPECT_FALSE(number_value(text).has_value()) << "text \"" << text << "\"";
}

INSTANTIATE_TEST_SUITE_P(PointOrExponentBeforePercentOrAmpersand, NumberValueFails,
                         ::testing::Values(".%", ".&", "E%", "E&", "e%", "e&", "D%", "D&", "d%",
                                           "d&", "1.5%", "2E3&", "1E+&", "1. %", "-.&"),
                         test::text_case_name);

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// Hundreds of digits are more than a double holds: the value stays a
// number, never infinity over infinity.
TEST(NumberValue, DigitsBeyondADoubleGiveAFiniteValue) {
  const std::string fraction = "." + std::string(400, '0') + std::string(400, '9') + "e-400";
  const std::optional<double> small = number_value(fraction);
  ASSERT_TRUE(small.has_value());
  EXPECT_FALSE(std::isnan(*small));
  EXPECT_DOUBLE_EQ(*small, 0.0);

  const std::string whole = "5" + std::string(400, '0') + "E-400";
  const std::optional<double> five = number_value(whole);
  ASSERT_TRUE(five.has_value());
  EXPECT_NEAR(*five, 5.0, 1e-9);
}

}  // namespace
}  // namespace tarnwick
