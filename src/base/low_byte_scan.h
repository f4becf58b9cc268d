// Finding the bytes below 0x20 ("low bytes") in a run of bytes. Every byte
// that acts on the screen or the stream (bell, tab, line ends, cursor moves)
// is one of them, and so is every byte that ends or breaks a dayfile's line
// (NUL, LF, CR, Ctrl-Z); ordinary text has none. So texts and dayfile blocks
// are scanned sixteen bytes at a time (SSE2) or eight (elsewhere, and for the
// rest of a text), and only the few low bytes found are looked at one by one.
//
// Part of the header-only base library (tarnwick_base), below both the
// console, which scans its texts, and the run, whose reader marks the low
// bytes of each block it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

#if defined(__SSE2__)
// The mask of the low bytes among sixteen bytes: bit i for byte i.
inline unsigned low_byte_mask(__m128i bytes) {
  // A byte equals its minimum with 0x1F exactly when it is below 0x20.
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

inline __m128i load_sixteen(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The mask of the low bytes among the sixteen at p.
inline unsigned low_bytes_at(const char* p) { return low_byte_mask(load_sixteen(p)); }
#endif

// Whether any of the eight bytes of word is a low byte.
inline bool has_low_byte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return ((word - kOnes * 0x20) & ~word & kHighs) != 0;
}

// The first low byte in [p, end), or end.
[[gnu::always_inline]] inline const char* find_low_byte(const char* p, const char* end) {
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
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (has_low_byte(word)) {
      break;
    }
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) >= 0x20) {
    ++p;
  }
  return p;
}

// The first low byte in [p, end) for which wanted(byte) holds, or end: the
// low bytes are found as above, and only they are asked.
template <typename Wanted>
inline const char* find_low_byte_if(const char* p, const char* end, Wanted wanted) {
  p = find_low_byte(p, end);
  while (p < end && !wanted(*p)) {
    p = find_low_byte(p + 1, end);
  }
  return p;
}

// The marks of the low bytes among the 64 bytes at p: bit i for byte i.
inline std::uint64_t low_byte_marks(const unsigned char* p) {
  std::uint64_t marks = 0;
#if defined(__SSE2__)
  for (unsigned part = 0; part < 64; part += 16) {
    marks |= static_cast<std::uint64_t>(low_byte_mask(load_sixteen(p + part))) << part;
  }
#else
  for (unsigned i = 0; i < 64; ++i) {
    if (p[i] < 0x20) marks |= std::uint64_t{1} << i;
  }
#endif
  return marks;
}

#if defined(__SSE2__)
inline void store_sixteen(char* out, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// Takes the sixteen-byte steps that cover n >= 16 bytes after the first one
// (at 0), which the caller takes itself: at_start(k) for the step at k,
// at_end(k) for the one k bytes before the end; the last ones overlap those
// before them. Up to 96 bytes, the common sizes, without a loop, the last
// places counted back from the end, so that few registers hold them.
template <typename AtStart, typename AtEnd>
[[gnu::always_inline]] inline void for_sixteens_after_first(std::size_t n, AtStart at_start,
                                                            AtEnd at_end) {
  if (n <= 32) {
    at_end(16);
  } else if (n <= 64) {
    at_start(16);
    at_end(32);
    at_end(16);
  } else if (n <= 96) {
    at_start(16);
    at_start(32);
    at_end(48);
    at_end(32);
    at_end(16);
  } else {
    std::size_t at = 16;
    for (; at + 32 < n; at += 32) {
      at_start(at);
      at_start(at + 16);
    }
    if (n - at > 16) at_start(at);
    at_end(16);
  }
}

// Copies the n >= 16 bytes of text to out, sixteen at a time; gives the
// least byte of each of the sixteen places over them all, which is below
// 0x20 exactly when the text has a low byte.
[[gnu::always_inline]] inline __m128i copy_text_least(char* out, const char* text, std::size_t n) {
  __m128i least = load_sixteen(text);
  store_sixteen(out, least);
  const auto step = [&](const char* from, char* to) {
    const __m128i bytes = load_sixteen(from);
    store_sixteen(to, bytes);
    least = _mm_min_epu8(least, bytes);
  };
  const char* const text_end = text + n;
  char* const out_end = out + n;
  for_sixteens_after_first(
      n, [&](std::size_t k) { step(text + k, out + k); },
      [&](std::size_t k) { step(text_end - k, out_end - k); });
  return least;
}
#endif

// Copies the n < 16 bytes of text to out as two words of eight or four
// bytes that overlap, or byte by byte: a count's text, without a call.
[[gnu::always_inline]] inline void copy_short_text(char* out, const char* text, std::size_t n) {
  if (n >= 8) {
    std::memcpy(out, text, 8);
    std::memcpy(out + n - 8, text + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, text, 4);
    std::memcpy(out + n - 4, text + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = text[i];
  }
}

// Copies the n bytes of text to out, sixteen at a time, the last ones
// overlapping those before them: for texts of tens of bytes, as a line is,
// fewer steps than a call of memcpy or a string move.
[[gnu::always_inline]] inline void copy_text(char* out, const char* text, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    (void)copy_text_least(out, text, n);
    return;
  }
#else
  if (n >= 16) {
    std::memcpy(out, text, n);
    return;
  }
#endif
  copy_short_text(out, text, n);
}

// Copies the 32 to 64 bytes of text to out, a dayfile line's common size:
// sixteen at a time, the last two counted from the end, without a test.
[[gnu::always_inline]] inline void copy_32_to_64(char* out, const char* text, std::size_t n) {
#if defined(__SSE2__)
  const __m128i first = load_sixteen(text);
  const __m128i second = load_sixteen(text + 16);
  const __m128i third = load_sixteen(text + n - 32);
  const __m128i last = load_sixteen(text + n - 16);
  store_sixteen(out, first);
  store_sixteen(out + 16, second);
  store_sixteen(out + n - 32, third);
  store_sixteen(out + n - 16, last);
#else
  std::memcpy(out, text, n);
#endif
}

// Copies the n bytes of text to out, all of them, and says whether none of
// them is a low byte: one pass that copies and checks, for a buffer whose
// bytes past what it holds count for nothing until they are taken in.
[[gnu::always_inline]] inline bool copy_checked(char* out, const char* text, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) return low_byte_mask(copy_text_least(out, text, n)) == 0;
#endif
  const bool plain = find_low_byte(text, text + n) == text + n;
  copy_text(out, text, n);
  return plain;
}

#if defined(__SSE2__)
// The least byte of each of the sixteen places over the n >= 16 bytes of
// text: below 0x20 exactly when the text has a low byte.
[[gnu::always_inline]] inline __m128i least_bytes(const char* text, std::size_t n) {
  __m128i least = load_sixteen(text);
  const char* const text_end = text + n;
  for_sixteens_after_first(
      n, [&](std::size_t k) { least = _mm_min_epu8(least, load_sixteen(text + k)); },
      [&](std::size_t k) { least = _mm_min_epu8(least, load_sixteen(text_end - k)); });
  return least;
}
#endif

// Whether none of the n bytes of text is a low byte.
[[gnu::always_inline]] inline bool is_plain(const char* text, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) return low_byte_mask(least_bytes(text, n)) == 0;
#endif
  return find_low_byte(text, text + n) == text + n;
}

// Copies the n bytes of text to out when none of them is a low byte, and
// says whether it did: a look at the whole text, then the copy, so that
// out is left as it was when a low byte turns up. out has room for n bytes.
inline bool copy_plain(char* out, const char* text, std::size_t n) {
  if (!is_plain(text, n)) return false;
  copy_text(out, text, n);
  return true;
}

}  // namespace tarnwick
