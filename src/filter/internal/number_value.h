// The value of the short number text that stands in the parentheses at the
// start of an event line: an octal form ("&" and one digit) or a decimal
// number with sign, fraction and exponent, blanks ignored.
#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

// The value of text (made for texts of 0 to 2 characters; longer texts are
// read by the same rules). Empty when the text cannot be read: a number that
// holds a "." or an exponent letter and is followed straight by "%" or "&".
std::optional<double> number_value(std::string_view text);

}  // namespace tarnwick
