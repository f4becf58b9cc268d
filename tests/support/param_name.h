// Readable names for the cases of parameterised tests, so that CTest and
// GoogleTest show what a case is about instead of its index or raw bytes.
// A name may hold only letters, digits and "_".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::test {

// A short description ("drive, relative") as a name: letters and digits as
// they stand, every run of other characters one "_" ("drive_relative").
inline std::string name_of_description(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char ch : text) {
    const bool keep =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += ch;
  }
  return name.empty() ? "Empty" : name;
}

// A text whose punctuation matters ("(.%) x") as a name: letters and digits
// as they stand, a blank as "_", every other byte by its name, joined without
// a separator ("OpenDotPercentClose_x"; a tab is Tab, 0x1B is x1B), so that
// texts that differ give names that differ.
inline std::string name_of_text(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name += ch;
      continue;
    }
    switch (ch) {
      case ' ':
        name += '_';
        break;
      case '(':
        name += "Open";
        break;
      case ')':
        name += "Close";
        break;
      case '.':
        name += "Dot";
        break;
      case ',':
        name += "Comma";
        break;
      case ':':
        name += "Colon";
        break;
      case '%':
        name += "Percent";
        break;
      case '&':
        name += "Amp";
        break;
      case '+':
        name += "Plus";
        break;
      case '-':
        name += "Minus";
        break;
      case '\t':
        name += "Tab";
        break;
      case '\n':
        name += "Lf";
        break;
      case '\r':
        name += "Cr";
        break;
      case '\\':
        name += "Backslash";
        break;
      case '/':
        name += "Slash";
        break;
      case '_':
        name += "Underscore";
        break;
      default: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        name += 'x';
        name += kHex[byte >> 4];
        name += kHex[byte & 0xF];
        break;
      }
    }
  }
  return name;
}

// For cases that are texts: each case named by its text.
inline std::string text_case_name(const ::testing::TestParamInfo<std::string_view>& info) {
  return name_of_text(info.param);
}

// For cases that are a text and what it gives ({text, result}): each case
// named by its text.
template <typename Case>
std::string named_by_text(const ::testing::TestParamInfo<Case>& info) {
  const auto& [text, result] = info.param;
  return name_of_text(text);
}

}  // namespace tarnwick::test
