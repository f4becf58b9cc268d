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
#include "filter/keyword_place.h"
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

// For each slot the keyword whose first four bytes hash to it, as sixteen
// bytes, its own and then zeros, with the mask that keeps as many bytes as
// it has: sixteen bytes of a text hold the keyword at their start when,
// masked, they are its bytes. A slot of no keyword keeps only the first byte
// and holds 0 there: only a NUL holds it, where no candidate stands (a NUL
// begins no keyword). A keyword of the same first four bytes as one before
// it in the table has an entry past the slots, which other names (0 for
// none), in table order. An entry is a cache line of its own, so that a
// slot's place in the table is the slot shifted.
struct alignas(64) KeywordSlot {
  alignas(16) unsigned char text[16];
  alignas(16) unsigned char mask[16];
  unsigned char row;    // kKeywordCount for none
  unsigned char other;  // the entry of the next keyword of the same four bytes, or 0
  // The keyword's place at 0 as one word (see place_of).
  std::uint64_t place;
};

inline constexpr std::size_t kSlots = std::size_t{1} << kPrefixBits;

using KeywordSlots = std::array<KeywordSlot, kSlots + kKeywordCount>;

inline constexpr KeywordSlots kKeywordSlots = [] {
  KeywordSlots slots{};
  for (KeywordSlot& slot : slots) {
    slot.mask[0] = 0xFF;
    slot.row = kKeywordCount;
  }
  std::size_t extra = kSlots;
  for (int k = 0; k < kKeywordCount; ++k) {
    const std::string_view text = kEventKeywordTexts[k];
    std::size_t at = prefix_slot(prefix_of(text), kPrefixMultiplier);
    if (slots[at].row != kKeywordCount) {
      while (slots[at].other != 0) at = slots[at].other;
      slots[at].other = static_cast<unsigned char>(extra);
      at = extra++;
    }
    KeywordSlot& slot = slots[at];
    for (std::size_t i = 0; i < text.size(); ++i) {
      slot.text[i] = static_cast<unsigned char>(text[i]);
      slot.mask[i] = 0xFF;
    }
    slot.row = static_cast<unsigned char>(k);
    slot.place = std::bit_cast<std::uint64_t>(
        KeywordPlace{0, static_cast<std::uint16_t>(text.size()), static_cast<std::int32_t>(k)});
  }
  return slots;
}();
static_assert(kSlots + kKeywordCount <= 256, "an entry's other names any entry");

constexpr const KeywordSlot& slot_of(std::uint32_t prefix) {
  return kKeywordSlots[prefix_slot(prefix, kPrefixMultiplier)];
}

// The entry of the keyword that stands whole at data[pos] in the size bytes
// of data, or nullptr. Reads no byte past data[size - 1].
[[gnu::always_inline]] inline const KeywordSlot* slot_at(const char* data, std::size_t size,
                                                         std::size_t pos) {
  if (size - pos < kShortestKeyword) return nullptr;
  for (const KeywordSlot* slot = &slot_of(load32(data + pos));;
       slot = &kKeywordSlots[slot->other]) {
    if (slot->row == kKeywordCount) return nullptr;
    if (keyword_at(slot->row, data, size, pos)) return slot;
    if (slot->other == 0) return nullptr;
  }
}

// The place of the slot's keyword at the start at, made as one word: the
// place at 0 of the keyword, its end the keyword's length, with the start
// added to both ends (at + length stays below 0x10000).
[[gnu::always_inline]] inline KeywordPlace place_of(const KeywordSlot& slot, std::size_t at) {
  constexpr std::uint64_t kStart = std::bit_cast<std::uint64_t>(KeywordPlace{1, 1, 0});
  return std::bit_cast<KeywordPlace>(slot.place + at * kStart);
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline bool sixteen_hold(__m128i bytes, const KeywordSlot& slot) {
  const __m128i masked =
      _mm_and_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(slot.mask)));
  const __m128i same =
      _mm_cmpeq_epi8(masked, _mm_load_si128(reinterpret_cast<const __m128i*>(slot.text)));
  return _mm_movemask_epi8(same) == 0xFFFF;
}

// As slot_at, for a candidate (a place whose byte is not 0) with sixteen
// bytes of the text from it on: the keyword told by one comparison of those
// bytes, whatever its length (by hold(bytes, slot), which answers as
// sixteen_hold does), and its entry given to found(slot) when there is one.
// Only a slot with a second keyword compares again.
template <typename Hold, typename Found>
[[gnu::always_inline]] inline void slot_in_sixteen(const char* at, Hold hold, Found found) {
  const KeywordSlot* slot = &slot_of(load32(at));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if (hold(bytes, *slot)) {
    found(*slot);
    return;
  }
  if (slot->other != 0) [[unlikely]] {
    do {
      slot = &kKeywordSlots[slot->other];
      if (hold(bytes, *slot)) {
        found(*slot);
        return;
      }
    } while (slot->other != 0);
  }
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
