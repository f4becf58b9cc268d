// The node number of an event line: the number in the parentheses that open
// the line, "(7) ..." or "(12) ...".
#pragma once

#include <string_view>

namespace tarnwick {

// The node number of any line, by the rules below (node_number_by_rule).
int node_number_by_rule(std::string_view line);

// The node number of an event line, -9 to 99; 0 for a line that does not
// begin with "(". FatalError{13} when the text in its parentheses cannot be
// read. Nearly every line begins with "(dd" or "(d)": those are read here
// directly, every other line by the rules.
inline int node_number(std::string_view line) {
  if (line.size() >= 3 && line[0] == '(') {
    const unsigned first = static_cast<unsigned char>(line[1]) - unsigned{'0'};
    const unsigned second = static_cast<unsigned char>(line[2]) - unsigned{'0'};
    if (first <= 9 && second <= 9) return static_cast<int>(first * 10 + second);
    if (first <= 9 && line[2] == ')') return static_cast<int>(first);
  }
  return node_number_by_rule(line);
}

}  // namespace tarnwick
