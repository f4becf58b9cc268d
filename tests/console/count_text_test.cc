#include "console/count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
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

// The texts made by counting up equal those made from each value, across
// every carry that adds a digit, the wrap of the 32-bit count, negative
// values and jumps.
TEST(CountTexts, EqualCountTextWhateverTheValuesDo) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::pair<std::int64_t, std::int64_t> runs[] = {
      {0, 120000}, {999999990, 1000000010}, {kMax - 5, kMax}, {-30, 30}, {99, 101}, {99999, 100001},
  };
  CountTexts texts;
  std::mt19937 random(7);
  for (const auto& [from, to] : runs) {
    for (std::int64_t v = from; v <= to; ++v) {
      const auto value = static_cast<std::int32_t>(v);
      ASSERT_EQ(texts.of(value).view(), count_text(value).view()) << "value " << value;
    }
    // The same value twice, then a jump.
    const auto again = static_cast<std::int32_t>(to);
    ASSERT_EQ(texts.of(again).view(), count_text(again).view());
    const auto jump = static_cast<std::int32_t>(random());
    ASSERT_EQ(texts.of(jump).view(), count_text(jump).view()) << "value " << jump;
  }
  // The count wraps from the largest value to the smallest.
  ASSERT_EQ(texts.of(kMax).view(), count_text(kMax).view());
  ASSERT_EQ(texts.of(kMin).view(), count_text(kMin).view());
  ASSERT_EQ(texts.of(kMin + 1).view(), count_text(kMin + 1).view());
}

// The step made in place gives the text of its value or nothing, and
// leaves the texts as they were when it gives nothing: taken for every
// value, with of() where it gives nothing, the texts are those of each
// value, and it gives one for nine values in ten and more.
TEST(CountTexts, NextGivesTheTextOrLeavesItToOf) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::pair<std::int64_t, std::int64_t> runs[] = {
      {0, 120000}, {999999990, 1000000010}, {kMax - 5, kMax}, {-30, 30}, {99, 101}, {99999, 100001},
  };
  CountTexts texts;
  for (const auto& [from, to] : runs) {
    std::int64_t given = 0;
    for (std::int64_t v = from; v <= to; ++v) {
      const auto value = static_cast<std::int32_t>(v);
      const CountText* const next = texts.next(value);
      if (next != nullptr) {
        ++given;
        ASSERT_EQ(next->view(), count_text(value).view()) << "value " << value;
      }
      ASSERT_EQ(texts.of(value).view(), count_text(value).view()) << "value " << value;
    }
    if (to - from > 1000) {
      EXPECT_GT(given * 100, (to - from) * 98) << "from " << from;
    }
  }
  // No step for the same value again, from a negative one, or past the
  // largest.
  ASSERT_EQ(texts.next(5), nullptr);
  ASSERT_EQ(texts.of(-2).view(), count_text(-2).view());
  ASSERT_EQ(texts.next(-1), nullptr);
  ASSERT_EQ(texts.of(kMax).view(), count_text(kMax).view());
  ASSERT_EQ(texts.next(kMax), nullptr);
  ASSERT_EQ(texts.next(static_cast<std::int32_t>(0x80000000u)), nullptr);
}

}  // namespace
}  // namespace tarnwick
