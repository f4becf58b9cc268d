// Finding the next byte below 0x20 in a text. Every byte that acts on the
// screen or the stream (bell, tab, line ends, cursor moves) is one of them,
// and ordinary text has none, so texts are scanned sixteen bytes at a time
// (SSE2) or eight (elsewhere, and for the rest of a text).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

#if defined(__SSE2__)
// The mask of the bytes below 0x20 among the sixteen at p.
inline unsigned low_bytes_at(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // A byte equals its minimum with 0x1F exactly when it is below 0x20.
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}
#endif

// The first byte in [p, end) below 0x20, or end.
inline const char* find_low_byte(const char* p, const char* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    while (end - p >= 16) {
      const unsigned low = low_bytes_at(p);
      if (low != 0) {
        return p + __builtin_ctz(low);
      }
      p += 16;
    }
    // The rest, fewer than sixteen bytes, as the last sixteen of the text,
    // those before p masked off.
    const char* const last = end - 16;
    const unsigned low = low_bytes_at(last) >> (p - last) << (p - last);
    return low != 0 ? last + __builtin_ctz(low) : end;
  }
#endif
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

// Copies the n bytes of text to out when none of them is below 0x20, and
// says whether it did. The scan and the copy are one pass; when a byte below
// 0x20 turns up, the bytes before it may already stand in out, and nothing
// after it. out has room for n bytes.
inline bool copy_plain(char* out, const char* text, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
      if (_mm_movemask_epi8(low) != 0) {
        return false;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
    }
    if (at < n) {
      // The rest as the last sixteen bytes, which overlap those done.
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
      if (_mm_movemask_epi8(low) != 0) {
        return false;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), bytes);
    }
    return true;
  }
#endif
  if (find_low_byte(text, text + n) != text + n) {
    return false;
  }
  if (n > 0) {
    std::memcpy(out, text, n);
  }
  return true;
}

}  // namespace tarnwick
