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
  const CountText& of(std::int32_t value) {
    // The common step: one more than a value that was not negative (one
    // that does not wrap around), and a last digit that does not carry.
    if (value > 0 && static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(value_) == 1u) {
      char& last = text_.bytes[text_.length - 2];
      if (last != '9') {
        ++last;
        value_ = value;
        return text_;
      }
    }
    return of_any(value);
  }

 private:
  // Out of the way of the common step, which it would slow where inlined.
  [[gnu::noinline]] const CountText& of_any(std::int32_t value);

  std::int32_t value_ = 0;
  CountText text_ = count_text(0);
};

}  // namespace tarnwick
