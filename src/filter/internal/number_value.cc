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

// The digits and the point of a decimal number: value = mantissa *
// 10^(dropped_digits - fraction_digits). Digits past what a double holds
// are counted, not added, so that the mantissa stays finite however long the
// text is.
struct Mantissa {
  double value = 0.0;
  int fraction_digits = 0;
  int dropped_digits = 0;
  bool has_point = false;
};

Mantissa read_mantissa(Cursor& cursor) {
  Mantissa m;
  while (!cursor.at_end()) {
    const char c = cursor.peek();
    if (is_digit(c)) {
      if (m.value < kMantissaLimit) {
        m.value = m.value * 10.0 + static_cast<double>(c - '0');
        if (m.has_point && m.fraction_digits < kScaleLimit) {
          ++m.fraction_digits;
        }
      } else if (!m.has_point && m.dropped_digits < kScaleLimit) {
        ++m.dropped_digits;
      }
    } else if (c == '.' && !m.has_point) {
      m.has_point = true;
    } else {
      break;
    }
    cursor.advance();
  }
  return m;
}

// The exponent: a letter, an optional sign and digits; empty without the
// letter. Its digits are held within kScaleLimit.
std::optional<int> read_exponent(Cursor& cursor) {
  if (cursor.at_end() || !is_exponent_letter(cursor.peek())) {
    return std::nullopt;
  }
  cursor.advance();
  bool negative = false;
  if (!cursor.at_end() && is_sign(cursor.peek())) {
    negative = cursor.peek() == '-';
    cursor.advance();
  }
  int exponent = 0;
  while (!cursor.at_end() && is_digit(cursor.peek())) {
    if (exponent < kScaleLimit) {
      exponent = exponent * 10 + (cursor.peek() - '0');
    }
    cursor.advance();
  }
  return negative ? -exponent : exponent;
}

// The mantissa times ten to the power of scale.
double scaled(double mantissa, int scale) {
  if (scale >= 0) {
    return mantissa * power_of_ten(scale);
  }
  return mantissa / power_of_ten(-scale);
}

}  // namespace

// The steps of the decimal form: leading blanks, then "&" for the octal
// form; else a sign, the mantissa and an exponent, blanks passed over
// anywhere in them; a "%" or "&" straight after a number with a point or an
// exponent cannot be read.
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
  const Mantissa mantissa = read_mantissa(cursor);
  const std::optional<int> exponent = read_exponent(cursor);
  if ((mantissa.has_point || exponent) && (cursor.at('%') || cursor.at('&'))) {
    return std::nullopt;
  }

  // No digit before the exponent leaves the mantissa 0, and so the value.
  if (mantissa.value == 0.0) {
    return 0.0;
  }
  const int scale = exponent.value_or(0) + mantissa.dropped_digits - mantissa.fraction_digits;
  const double value = scaled(mantissa.value, scale);
  return negative ? -value : value;
}

}  // namespace tarnwick
