#include "console/count_text.h"

namespace tarnwick {

CountText count_text(std::int32_t value) {
  // The magnitude as unsigned 32 bits: 2147483648 for -2147483648 too.
  const bool negative = value < 0;
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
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

}  // namespace tarnwick
