// The count text of a number: a sign character (blank, or '-' when negative),
// the decimal digits of the magnitude without leading zeros, and one blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

struct CountText {
  static constexpr std::size_t kMaxLength = 12;  // sign, 10 digits, blank
  char bytes[kMaxLength];
  std::size_t length;

  std::string_view view() const { return std::string_view(bytes, length); }
};

CountText count_text(std::int32_t value);

// The count texts of values that mostly go up by one, as the line count
// does: the text of one more than the last value is made from the last text
// by incrementing its digits; any other value's by count_text.
class CountTexts {
 public:
  const CountText& of(std::int32_t value);

 private:
  std::int32_t value_ = 0;
  CountText text_ = count_text(0);
};

}  // namespace tarnwick
