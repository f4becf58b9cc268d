// A plain model of the node number of an event line, written from the rules
// for texts of at most two characters, to hold node_number and number_value
// against. Every case of such a text is spelled out by hand.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace tarnwick::fuzz {

struct ModelValue {
  bool fails = false;  // the text cannot be read
  double value = 0.0;
};

inline bool model_is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool model_is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The value of a text of 0, 1 or 2 characters.
inline ModelValue model_short_value(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  if (start < text.size() && text[start] == '&') {
    // Octal form: one octal digit after the "&", anything else is 0.
    if (start + 1 < text.size() && text[start + 1] >= '0' && text[start + 1] <= '7') {
      return {false, static_cast<double>(text[start + 1] - '0')};
    }
    return {false, 0.0};
  }

  // Decimal form: blanks, tabs, line feeds and carriage returns do not count
  // wherever they stand, which leaves at most two characters a and b.
  std::string s;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  }
  if (s.empty()) return {false, 0.0};
  const char a = s[0];
  if (s.size() == 1) {
    return {false, model_is_digit(a) ? static_cast<double>(a - '0') : 0.0};
  }
  const char b = s[1];
  const bool b_digit = model_is_digit(b);
  const bool b_type_mark = b == '%' || b == '&';
  if (model_is_digit(a)) {
    // "57" is 57; "5" and anything else is 5 ("5.", "5E", "5%", "5-").
    return {false, b_digit ? (a - '0') * 10.0 + (b - '0') : static_cast<double>(a - '0')};
  }
  if (a == '+' || a == '-') {
    const double digit = b_digit ? static_cast<double>(b - '0') : 0.0;
    return {false, a == '-' ? -digit : digit};
  }
  if (a == '.') {
    if (b_type_mark) return {true, 0.0};
    return {false, b_digit ? (b - '0') / 10.0 : 0.0};
  }
  if (model_is_exponent_letter(a)) {
    // No digit before the exponent: the value is 0, whatever follows.
    if (b_type_mark) return {true, 0.0};
    return {false, 0.0};
  }
  return {false, 0.0};
}

struct ModelNode {
  bool fails = false;
  int node = 0;
};

// The node number of an event line.
inline ModelNode model_node_number(std::string_view line) {
  if (line.empty() || line[0] != '(') return {false, 0};
  std::string_view text = line.substr(1, 2);
  if (text.size() == 2 && text[1] == ')') text = text.substr(0, 1);
  const ModelValue value = model_short_value(text);
  if (value.fails) return {true, 0};
  // The default rounding mode sends a half to the even neighbour.
  return {false, static_cast<int>(std::nearbyint(value.value))};
}

}  // namespace tarnwick::fuzz
