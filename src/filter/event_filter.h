// EventFilter: decides, line by line, which event lines of a dayfile are
// copied, leaving out the events of Ghost Task sessions, and renews the
// progress display for every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "filter/ghost_flags.h"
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

 private:
  void show_progress(std::string_view line, Console& console) const;
  void hold(std::string_view line, int node);

  GhostFlags flags_;
  std::unique_ptr<char[]> held_line_;  // held_capacity_ bytes
  std::size_t held_capacity_ = 0;
  std::size_t held_length_ = 0;
  int held_node_ = 0;  // node_number of the held line
  std::int32_t line_count_ = 0;
};

}  // namespace tarnwick
