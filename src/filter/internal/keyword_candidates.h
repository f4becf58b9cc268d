// What the vector searches share: the candidates a vector step finds, each
// checked against the keywords of its first two bytes only.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/event_keyword.h"
#include "internal/keyword_match.h"

namespace tarnwick::keyword_match {

// For the low five bits of a byte and of the byte after it, the keywords
// whose first two bytes give them, in table order. No two of the keywords'
// pairs share those bits, so a pair picks the keywords that begin with it
// (and other pairs some too, which the comparison sorts out).
struct PairTable {
  static constexpr int kMaxPerPair = 3;
  unsigned char count[1024] = {};
  unsigned char keyword[1024][kMaxPerPair] = {};
};

constexpr unsigned pair_key(unsigned char first, unsigned char second) {
  return (first & 31u) | (second & 31u) << 5;
}

constexpr PairTable make_pair_table() {
  PairTable table;
  for (int k = 0; k < kKeywordCount; ++k) {
    const unsigned key = pair_key(static_cast<unsigned char>(kEventKeywordTexts[k][0]),
                                  static_cast<unsigned char>(kEventKeywordTexts[k][1]));
    table.keyword[key][table.count[key]] = static_cast<unsigned char>(k);
    ++table.count[key];
  }
  return table;
}

inline constexpr PairTable kPairs = make_pair_table();

// Whether the keywords with the same key also begin with the same two bytes.
constexpr bool pair_keys_apart() {
  for (int a = 0; a < kKeywordCount; ++a) {
    for (int b = 0; b < kKeywordCount; ++b) {
      const std::string_view x = kEventKeywordTexts[a];
      const std::string_view y = kEventKeywordTexts[b];
      const bool same_key =
          pair_key(static_cast<unsigned char>(x[0]), static_cast<unsigned char>(x[1])) ==
          pair_key(static_cast<unsigned char>(y[0]), static_cast<unsigned char>(y[1]));
      if (same_key && (x[0] != y[0] || x[1] != y[1])) {
        return false;
      }
    }
  }
  return true;
}
static_assert(pair_keys_apart());

// The best keyword, ahead of best in table order, that starts at data[pos],
// with data[pos + 1] in the line; or best. Only the keywords of the pair
// there are compared.
[[gnu::always_inline]] inline int best_at_pair(const char* data, std::size_t size, std::size_t pos,
                                               int best) {
  const unsigned key =
      pair_key(static_cast<unsigned char>(data[pos]), static_cast<unsigned char>(data[pos + 1]));
  const int candidates = kPairs.count[key];
  for (int i = 0; i < candidates; ++i) {
    const int k = kPairs.keyword[key][i];
    if (k >= best) {
      break;
    }
    if (keyword_at(k, data, size, pos)) {
      return k;
    }
  }
  return best;
}

// The keyword, if any, that stands at a candidate: told by its first four
// bytes, which only the two System keywords share. A multiplicative hash of
// those bytes gives each other keyword a slot of its own in a table of 64.
inline constexpr std::size_t kShortestKeyword = [] {
  std::size_t shortest = kEventKeywordTexts[0].size();
  for (const std::string_view text : kEventKeywordTexts) shortest = std::min(shortest, text.size());
  return shortest;
}();
static_assert(kShortestKeyword >= 4, "a keyword's first four bytes are loaded whole");

constexpr std::uint32_t prefix_of(std::string_view text) {
  return static_cast<std::uint32_t>(word_of(text.substr(0, 4)));
}

inline constexpr unsigned kPrefixBits = 6;

constexpr unsigned prefix_slot(std::uint32_t prefix, std::uint32_t multiplier) {
  return (prefix * multiplier) >> (32 - kPrefixBits);
}

// The first odd multiplier from the golden ratio's on under which keywords
// of different first four bytes take different slots.
constexpr std::uint32_t find_prefix_multiplier() {
  for (std::uint32_t multiplier = 0x9E3779B1u;; multiplier += 2) {
    bool apart = true;
    for (int a = 0; a < kKeywordCount && apart; ++a) {
      for (int b = a + 1; b < kKeywordCount && apart; ++b) {
        const std::uint32_t x = prefix_of(kEventKeywordTexts[a]);
        const std::uint32_t y = prefix_of(kEventKeywordTexts[b]);
        apart = x == y || prefix_slot(x, multiplier) != prefix_slot(y, multiplier);
      }
    }
    if (apart) return multiplier;
  }
}

inline constexpr std::uint32_t kPrefixMultiplier = find_prefix_multiplier();

// For each slot the keyword rows whose first four bytes hash to it: row,
// then other for a second keyword of the same four bytes; kKeywordCount
// where there is none.
struct PrefixTable {
  unsigned char row[1u << kPrefixBits];
  unsigned char other[1u << kPrefixBits];
  bool two_at_most = true;
};

constexpr PrefixTable make_prefix_table() {
  PrefixTable table{};
  for (unsigned slot = 0; slot < (1u << kPrefixBits); ++slot) {
    table.row[slot] = kKeywordCount;
    table.other[slot] = kKeywordCount;
  }
  for (int k = 0; k < kKeywordCount; ++k) {
    const unsigned slot = prefix_slot(prefix_of(kEventKeywordTexts[k]), kPrefixMultiplier);
    if (table.row[slot] == kKeywordCount) {
      table.row[slot] = static_cast<unsigned char>(k);
    } else if (table.other[slot] == kKeywordCount) {
      table.other[slot] = static_cast<unsigned char>(k);
    } else {
      table.two_at_most = false;
    }
  }
  return table;
}

inline constexpr PrefixTable kPrefixes = make_prefix_table();
static_assert(kPrefixes.two_at_most, "no three keywords share their first four bytes");

// The row of the keyword that stands whole at data[pos] in the size bytes
// of data, or kKeywordCount. Reads no byte past data[size - 1].
[[gnu::always_inline]] inline int row_at(const char* data, std::size_t size, std::size_t pos) {
  if (size - pos < kShortestKeyword) return kKeywordCount;
  const unsigned slot = prefix_slot(load32(data + pos), kPrefixMultiplier);
  const int row = kPrefixes.row[slot];
  if (row == kKeywordCount) return kKeywordCount;
  if (keyword_at(row, data, size, pos)) return row;
  const int other = kPrefixes.other[slot];
  if (other != kKeywordCount && keyword_at(other, data, size, pos)) return other;
  return kKeywordCount;
}

#if defined(__SSE2__)
// Each keyword as sixteen bytes, its own and then zeros, and the mask that
// keeps as many bytes as it has: sixteen bytes of a text hold the keyword
// at their start when, masked, they are its bytes. Row kKeywordCount masks
// every byte away and holds a byte that is not 0: no text holds it.
struct KeywordSixteen {
  alignas(16) unsigned char text[16];
  alignas(16) unsigned char mask[16];
};

inline constexpr std::array<KeywordSixteen, kKeywordCount + 1> kKeywordSixteens = [] {
  std::array<KeywordSixteen, kKeywordCount + 1> sixteens{};
  for (int k = 0; k < kKeywordCount; ++k) {
    const std::string_view text = kEventKeywordTexts[k];
    for (std::size_t i = 0; i < text.size(); ++i) {
      sixteens[k].text[i] = static_cast<unsigned char>(text[i]);
      sixteens[k].mask[i] = 0xFF;
    }
  }
  sixteens[kKeywordCount].text[0] = 1;
  return sixteens;
}();

[[gnu::always_inline]] inline bool sixteen_hold(__m128i bytes, int k) {
  const KeywordSixteen& keyword = kKeywordSixteens[k];
  const __m128i masked =
      _mm_and_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(keyword.mask)));
  const __m128i same =
      _mm_cmpeq_epi8(masked, _mm_load_si128(reinterpret_cast<const __m128i*>(keyword.text)));
  return _mm_movemask_epi8(same) == 0xFFFF;
}

// As row_at, for a place with sixteen bytes of the text from it on: the
// keyword told by one comparison of those bytes, whatever its length, and
// given to found(row) when there is one.
template <typename Found>
[[gnu::always_inline]] inline void row_in_sixteen(const char* at, Found found) {
  const unsigned slot = prefix_slot(load32(at), kPrefixMultiplier);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const int row = kPrefixes.row[slot];
  if (sixteen_hold(bytes, row)) {
    found(row);
    return;
  }
  const int other = kPrefixes.other[slot];
  if (sixteen_hold(bytes, other)) found(other);
}
#endif

// The candidates of mask, the positions counted from base, checked in turn.
template <typename Mask>
[[gnu::always_inline]] inline int best_of(Mask mask, const char* data, std::size_t size,
                                          std::size_t base, int best) {
  while (mask != 0 && best > 0) {
    const std::size_t pos = base + static_cast<std::size_t>(std::countr_zero(mask));
    best = best_at_pair(data, size, pos, best);
    mask &= mask - 1;
  }
  return best;
}

}  // namespace tarnwick::keyword_match
