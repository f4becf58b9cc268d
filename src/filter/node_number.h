// The node number of an event line: the number in the parentheses that open
// the line, "(7) ..." or "(12) ...".
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarnwick {

// The node number of any line, by the rules below (node_number_by_rule).
[[gnu::cold]] int node_number_by_rule(std::string_view line);

// The node number of an event line, -9 to 99; 0 for a line that does not
// begin with "(". FatalError{13} when the text in its parentheses cannot be
// read. Nearly every line begins with "(dd" or "(d)": those are read here
// directly, every other line by the rules.
inline int node_number(std::string_view line) {
  if constexpr (std::endian::native == std::endian::little) {
    // The first four bytes as one word, "(" and "0" taken off each: the
    // bytes left are 0 and two digits' values below 10 for "(dd". A value
    // below 10 plus 0x76 stays below 0x80, any other byte has its top bit
    // set either way (a carry out of a byte that fails changes nothing).
    if (line.size() >= 4) {
      std::uint32_t word;
      std::memcpy(&word, line.data(), sizeof word);
      const std::uint32_t two = word ^ 0x00303028u;  // "(00"
      if ((((two + 0x00767600u) | two) & 0x008080FFu) == 0) {
        // Times 10 * 256 + 1, the first digit's value times ten lands on
        // the second's byte: their sum, at most 99, is the third byte.
        return static_cast<int>((two * 0x0A01u) >> 16 & 0xFFu);
      }
      const std::uint32_t one = word ^ 0x00293028u;  // "(0)"
      if ((((one + 0x00007600u) | one) & 0x00FF80FFu) == 0) {
        return static_cast<int>(one >> 8 & 0xFFu);
      }
      return node_number_by_rule(line);
    }
  }
  // Byte by byte: a big-endian machine, or a line of three bytes.
  if (line.size() >= 3 && line[0] == '(') {
    const unsigned first = static_cast<unsigned char>(line[1]) - unsigned{'0'};
    const unsigned second = static_cast<unsigned char>(line[2]) - unsigned{'0'};
    if (first <= 9 && second <= 9) return static_cast<int>(first * 10 + second);
    if (first <= 9 && line[2] == ')') return static_cast<int>(first);
  }
  return node_number_by_rule(line);
}

}  // namespace tarnwick
