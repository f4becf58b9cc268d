// What every keyword search shares: keyword k (row k of the table, counted
// from 0) compared whole at a position of a line, and the answer a search
// gives for the best row it found. Row kKeywordCount stands for no keyword.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// Each keyword as the words its comparison loads: its first and its last
// eight bytes, or for a keyword shorter than that its first and last four,
// as a load of the same bytes in the line gives them on this machine.
struct KeywordWords {
  std::uint64_t front;
  std::uint64_t back;
  std::size_t length;
};

constexpr std::uint64_t word_of(std::string_view bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t place = std::endian::native == std::endian::little ? i : bytes.size() - 1 - i;
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * place);
  }
  return word;
}

inline constexpr std::array<KeywordWords, kKeywordCount> kKeywordWords = [] {
  std::array<KeywordWords, kKeywordCount> words{};
  for (int k = 0; k < kKeywordCount; ++k) {
    const std::string_view text = kEventKeywordTexts[k];
    const std::size_t half = text.size() >= 8 ? 8 : 4;
    words[k] = {word_of(text.substr(0, half)), word_of(text.substr(text.size() - half)),
                text.size()};
  }
  return words;
}();

// Whether keyword k stands at data[pos], the line holding size bytes. Two
// loads of the keyword's length compare it whole: front and back overlap for
// keywords shorter than two words.
inline bool keyword_at(int k, const char* data, std::size_t size, std::size_t pos) {
  const KeywordWords& keyword = kKeywordWords[k];
  const std::size_t length = keyword.length;
  if (size - pos < length) {
    return false;
  }
  const char* at = data + pos;
  if (length >= 8) {
    return load64(at) == keyword.front && load64(at + length - 8) == keyword.back;
  }
  return load32(at) == keyword.front && load32(at + length - 4) == keyword.back;
}

inline EventKeyword keyword_of(int best) {
  if (best == kKeywordCount) {
    return EventKeyword::kNone;
  }
  return static_cast<EventKeyword>(best + 1);
}

}  // namespace tarnwick::keyword_match
