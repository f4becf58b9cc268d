// What every keyword search shares: keyword k (row k of the table, counted
// from 0) compared whole at a position of a line, and the answer a search
// gives for the best row it found. Row kKeywordCount stands for no keyword.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "filter/event_keyword.h"

namespace tarnwick::keyword_match {

inline constexpr int kKeywordCount = static_cast<int>(kEventKeywordTexts.size());

constexpr bool all_keywords_between(std::size_t shortest, std::size_t longest) {
  return std::ranges::all_of(kEventKeywordTexts, [=](std::string_view keyword) {
    return keyword.size() >= shortest && keyword.size() <= longest;
  });
}
// Every keyword has a second byte, and fits in two 8-byte words.
static_assert(all_keywords_between(4, 16));

inline std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline std::uint32_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether keyword k stands at data[pos], the line holding size bytes. Two
// loads of the keyword's length compare it whole: front and back overlap for
// keywords shorter than two words.
inline bool keyword_at(int k, const char* data, std::size_t size, std::size_t pos) {
  const std::string_view keyword = kEventKeywordTexts[k];
  const std::size_t length = keyword.size();
  if (size - pos < length) {
    return false;
  }
  const char* at = data + pos;
  const char* text = keyword.data();
  if (length >= 8) {
    return load64(at) == load64(text) && load64(at + length - 8) == load64(text + length - 8);
  }
  return load32(at) == load32(text) && load32(at + length - 4) == load32(text + length - 4);
}

inline EventKeyword keyword_of(int best) {
  if (best == kKeywordCount) {
    return EventKeyword::kNone;
  }
  return static_cast<EventKeyword>(best + 1);
}

}  // namespace tarnwick::keyword_match
