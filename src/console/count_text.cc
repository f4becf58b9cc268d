#include "console/count_text.h"

#include <cstring>

namespace tarnwick {

CountText count_text(std::int32_t value) {
  // The magnitude as unsigned 32 bits: 2147483648 for -2147483648 too.
  const bool negative = value < 0;
  const auto bits = static_cast<std::uint32_t>(value);
  std::uint32_t magnitude = negative ? 0u - bits : bits;

  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  CountText text{};
  std::size_t n = 0;
  text.bytes[n++] = negative ? '-' : ' ';
  while (count > 0) {
    text.bytes[n++] = digits[--count];
  }
  text.bytes[n++] = ' ';
  text.length = n;
  return text;
}

const CountText& CountTexts::of_any(std::int32_t value) {
  if (value == next_ - 1) {  // the same value again
    return text_;
  }
  if (value != next_) {
    next_ = value >= 0 ? std::int64_t{value} + 1 : kNoNext;
    text_ = count_text(value);
    return text_;
  }
  ++next_;
  // The digits stand between the sign and the last blank: the last one goes
  // up, a 9 becomes 0 and carries; a carry out of the first digit makes the
  // text one digit longer.
  char* const first = text_.bytes + 1;
  char* digit = text_.bytes + text_.length - 2;
  for (;;) {
    if (*digit != '9') {
      ++*digit;
      return text_;
    }
    *digit = '0';
    if (digit == first) {
      break;
    }
    --digit;
  }
  std::memmove(first + 1, first, text_.length - 1);
  *first = '1';
  ++text_.length;
  return text_;
}

}  // namespace tarnwick
