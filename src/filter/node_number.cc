#include "filter/node_number.h"

#include <cmath>
#include <optional>

#include "base/fatal_error.h"
#include "internal/number_value.h"

namespace tarnwick {

namespace {

// Nearest integer; a value halfway between two goes to the even one.
double round_half_even(double value) {
  const double lower = std::floor(value);
  const double rest = value - lower;
  if (rest < 0.5) {
    return lower;
  }
  if (rest > 0.5) {
    return lower + 1.0;
  }
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace

int node_number_by_rule(std::string_view line) {
  if (line.empty() || line[0] != '(') {
    return 0;
  }
  // The text is the two characters after "(", or the one before a ")" that
  // stands third; nothing later in the line is looked at.
  std::string_view text = line.substr(1, 2);
  if (text.size() == 2 && text[1] == ')') {
    text = text.substr(0, 1);
  }
  // Digits alone, as nearly every line has them, are their decimal value.
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() == 1 && is_digit(text[0])) {
    return text[0] - '0';
  }
  if (text.size() == 2 && is_digit(text[0]) && is_digit(text[1])) {
    return (text[0] - '0') * 10 + (text[1] - '0');
  }
  const std::optional<double> value = number_value(text);
  if (!value) {
    fatal_error(err::kTypeMismatch);
  }
  // Two characters give at most 99 and at least -9, so the cast is exact.
  return static_cast<int>(round_half_even(*value));
}

}  // namespace tarnwick
