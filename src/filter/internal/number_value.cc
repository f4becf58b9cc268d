#include "internal/number_value.h"

#include <cstddef>

namespace tarnwick {

namespace {

// Exponents and fraction lengths are held within this bound, far beyond
// what a double can show, so that no count can overflow.
constexpr int kScaleLimit = 10000;

// Beyond this a further digit no longer changes a double's value.
constexpr double kMantissaLimit = 1e18;

bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The decimal form passes over these wherever they stand.
bool is_ignored(char c) { return is_leading_blank(c) || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Walks over a text, passing over the bytes that the decimal form ignores.
class Cursor {
 public:
  Cursor(std::string_view text, std::size_t start) : text_(text), pos_(start) { skip_ignored(); }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool at(char c) const { return !at_end() && peek() == c; }
  void advance() {
    ++pos_;
    skip_ignored();
  }

 private:
  void skip_ignored() {
    while (pos_ < text_.size() && is_ignored(text_[pos_])) {
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_;
};

// 10 to the power of n, n >= 0; exact up to 10^22.
double power_of_ten(int n) {
  double result = 1.0;
  for (int i = 0; i < n; ++i) {
    result *= 10.0;
  }
  return result;
}

// "&" and one octal digit; anything else after the "&" is 0.
double octal_value(std::string_view text, std::size_t digit_pos) {
  if (digit_pos < text.size() && text[digit_pos] >= '0' && text[digit_pos] <= '7') {
    return static_cast<double>(text[digit_pos] - '0');
  }
  return 0.0;
}

}  // namespace

std::optional<double> number_value(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_leading_blank(text[start])) {
    ++start;
  }
  if (start < text.size() && text[start] == '&') {
    return octal_value(text, start + 1);
  }

  Cursor cursor(text, start);

  bool negative = false;
  if (!cursor.at_end() && is_sign(cursor.peek())) {
    negative = cursor.peek() == '-';
    cursor.advance();
  }

  // value = mantissa * 10^(exponent + dropped_digits - fraction_digits).
  // Digits past what a double holds are counted, not added, so that the
  // mantissa stays finite however long the text is.
  double mantissa = 0.0;
  int fraction_digits = 0;
  int dropped_digits = 0;
  bool has_point = false;
  while (!cursor.at_end()) {
    const char c = cursor.peek();
    if (is_digit(c)) {
      if (mantissa < kMantissaLimit) {
        mantissa = mantissa * 10.0 + static_cast<double>(c - '0');
        if (has_point && fraction_digits < kScaleLimit) {
          ++fraction_digits;
        }
      } else if (!has_point && dropped_digits < kScaleLimit) {
        ++dropped_digits;
      }
    } else if (c == '.' && !has_point) {
      has_point = true;
    } else {
      break;
    }
    cursor.advance();
  }

  bool has_exponent = false;
  int exponent = 0;
  if (!cursor.at_end() && is_exponent_letter(cursor.peek())) {
    has_exponent = true;
    cursor.advance();
    bool exponent_negative = false;
    if (!cursor.at_end() && is_sign(cursor.peek())) {
      exponent_negative = cursor.peek() == '-';
      cursor.advance();
    }
    while (!cursor.at_end() && is_digit(cursor.peek())) {
      if (exponent < kScaleLimit) {
        exponent = exponent * 10 + (cursor.peek() - '0');
      }
      cursor.advance();
    }
    if (exponent_negative) {
      exponent = -exponent;
    }
  }

  if ((has_point || has_exponent) && (cursor.at('%') || cursor.at('&'))) {
    return std::nullopt;
  }

  // No digit before the exponent leaves the mantissa 0, and so the value.
  if (mantissa == 0.0) {
    return 0.0;
  }
  const int scale = exponent + dropped_digits - fraction_digits;
  double value = 0.0;
  if (scale >= 0) {
    value = mantissa * power_of_ten(scale);
  } else {
    value = mantissa / power_of_ten(-scale);
  }
  return negative ? -value : value;
}

}  // namespace tarnwick
