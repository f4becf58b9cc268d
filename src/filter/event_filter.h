// EventFilter: decides, line by line, which event lines of a dayfile are
// copied, leaving out the events of Ghost Task sessions, and renews the
// progress display for every line.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "filter/line_output.h"

namespace tarnwick {

class EventFilter {
 public:
  EventFilter();  // all Ghost flags 0, held line empty, line_count 0

  // One event line, in file order. Shows the progress on the console, writes
  // the kept lines (at most two: held line, then line) to out.
  void process_line(std::string_view line, Console& console, LineOutput& out);

  std::int32_t line_count() const;
  // -1 while a Ghost Task session runs on the node, else 0; 0 outside 0..64.
  int ghost_flag(int node) const;
  std::string_view held_line() const;
};

// The node number of an event line, -9 to 99; FatalError{13} when the text in
// its parentheses cannot be read.
int node_number(std::string_view line);

}  // namespace tarnwick
