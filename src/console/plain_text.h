// PlainText: a text known, when the program is built, to hold no byte below
// 0x20, so that the console puts it in without looking at its bytes. Made
// only from a constant: a text with such a byte does not compile.
#pragma once

#include <string_view>

namespace tarnwick {

class PlainText {
 public:
  consteval PlainText(std::string_view text) : text_(text) {  // NOLINT: a constant stands for it
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20) throw "a plain text holds a byte below 0x20";
    }
  }

  constexpr std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

}  // namespace tarnwick
