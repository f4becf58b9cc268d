// The count text of a value, from its rule: the sign character (blank or
// minus), the digits of the magnitude, one blank.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarnwick::fuzz {

inline std::string model_count_text(std::int32_t value) {
  const std::int64_t wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(std::llabs(wide));
  text += ' ';
  return text;
}

}  // namespace tarnwick::fuzz
