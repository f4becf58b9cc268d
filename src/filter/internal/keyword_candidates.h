// What the vector searches share: the candidates a vector step finds, each
// checked against the keywords of its first two bytes only.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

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
