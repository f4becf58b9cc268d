// KeywordPlace: where a keyword stands in a block of text, as the marks of
// the block list it.
#pragma once

#include <cstdint>

namespace tarnwick {

// A keyword at bytes start to end (one past its last) of a block, and its
// row in the table of keywords (kEventKeywords). Eight bytes, without a
// byte of padding, so that a place can be made and stored as one word.
struct KeywordPlace {
  std::uint16_t start;
  std::uint16_t end;
  std::int32_t row;
};
static_assert(sizeof(KeywordPlace) == 8);

}  // namespace tarnwick
