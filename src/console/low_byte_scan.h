// Finding the next byte below 0x20 in a text. Every byte that acts on the
// screen or the stream (bell, tab, line ends, cursor moves) is one of them,
// and ordinary text has none, so texts are scanned eight bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace tarnwick {

// The first byte in [p, end) below 0x20, or end.
inline const char* find_low_byte(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Non-zero exactly when some byte of the word is below 0x20.
    if (((word - kOnes * 0x20) & ~word & kHighs) != 0) {
      break;
    }
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) >= 0x20) {
    ++p;
  }
  return p;
}

}  // namespace tarnwick
