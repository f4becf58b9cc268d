// The count text of a number: a sign character (blank, or '-' when negative),
// the decimal digits of the magnitude without leading zeros, and one blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

struct CountText {
  static constexpr std::size_t kMaxLength = 12;  // sign, 10 digits, blank
  // Room for sixteen, so that the text is copied in one step (what lies
  // past its length counts for nothing).
  alignas(16) char bytes[16];
  std::size_t length;

  std::string_view view() const { return std::string_view(bytes, length); }
};

CountText count_text(std::int32_t value);

// The count texts of values that mostly go up by one, as the line count
// does: the text of one more than the last value is made from the last text
// by incrementing its digits; any other value's by count_text.
class CountTexts {
 public:
  [[gnu::always_inline]] const CountText& of(std::int32_t value) {
    if (const CountText* const text = next(value)) return *text;
    return of_any(value);
  }

  // The text of value when it is one more than the last value, that was
  // not negative, and its last digit, or the one before, takes the step
  // (nine values in ten, and nine of the tenth): made in place, without a
  // call or a loop. Else nullptr, and nothing changed.
  [[gnu::always_inline]] const CountText* next(std::int32_t value) {
    if (value != next_) return nullptr;
    char* const last = text_.bytes + text_.length - 2;
    if (*last != '9') {
      ++*last;
    } else if (last - 1 != text_.bytes && last[-1] != '9') {  // text_.bytes[0] is the sign
      ++last[-1];
      *last = '0';
    } else {
      return nullptr;
    }
    ++next_;
    return &text_;
  }

 private:
  // Out of the way of the common step, which it would slow where inlined.
  [[gnu::noinline]] const CountText& of_any(std::int32_t value);

  // The value whose text is one step from text_: one more than the value of
  // text_ when that is not negative, else one that no count equals. Either
  // way wider than a count, so that one more than the largest count is no
  // count either, and one test tells the common step.
  static constexpr std::int64_t kNoNext = std::int64_t{1} << 40;
  std::int64_t next_ = 1;
  CountText text_ = count_text(0);
};

}  // namespace tarnwick
