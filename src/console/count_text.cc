#include "console/count_text.h"

namespace tarnwick {

CountText count_text(std::int32_t value) {
  // The magnitude in 64 bits, so that -2147483648 has one too.
  std::int64_t wide = value;
  const bool negative = wide < 0;
  std::uint64_t magnitude = static_cast<std::uint64_t>(negative ? -wide : wide);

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
