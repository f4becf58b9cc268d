#include "console/count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tarnwick {
namespace {

struct CountCase {
  std::int32_t value;
  std::string text;
};

TEST(CountText, SignDigitsAndTrailingBlank) {
  const CountCase cases[] = {
      {0, " 0 "},
      {7, " 7 "},
      {10, " 10 "},
      {12345, " 12345 "},
      {-1, "-1 "},
      {-42, "-42 "},
      {999999999, " 999999999 "},
      {1000000000, " 1000000000 "},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647 "},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648 "},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(count_text(c.value).view(), c.text) << "value " << c.value;
  }
}

TEST(CountText, IsTwoLongerThanTheDigits) {
  EXPECT_EQ(count_text(0).length, 3u);
  EXPECT_EQ(count_text(-42).length, 4u);
  EXPECT_EQ(count_text(std::numeric_limits<std::int32_t>::min()).length, CountText::kMaxLength);
}

}  // namespace
}  // namespace tarnwick
