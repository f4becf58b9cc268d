// The node number of an event line: the number in the parentheses that open
// the line, "(7) ..." or "(12) ...".
#pragma once

#include <string_view>

namespace tarnwick {

// The node number of an event line, -9 to 99; 0 for a line that does not
// begin with "(". FatalError{13} when the text in its parentheses cannot be
// read.
int node_number(std::string_view line);

}  // namespace tarnwick
