// EventFilter: decides, line by line, which event lines of a dayfile are
// copied, leaving out the events of Ghost Task sessions, and renews the
// progress display for every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/plain_text.h"
#include "console/screen_layout.h"
#include "filter/event_keyword.h"
#include "filter/event_line.h"
#include "filter/ghost_flags.h"
#include "filter/line_keeper.h"
#include "filter/line_output.h"
#include "filter/node_number.h"

namespace tarnwick {

class EventFilter final : public LineKeeper {
 public:
  EventFilter();  // all Ghost flags 0, held line empty, line_count 0

  // One event line, in file order, with its keyword. Shows the progress on
  // the console, writes the kept lines (at most two: held line, then line)
  // to out. The line stays where it is given until before_reuse: the held
  // line is kept as a view of it, copied only then (the keeper that a
  // reader of the lines tells, hold_views()).
  void process_line(EventLine line, Console& console, LineOutput& out);
  // The same for a line that may not stay: its keyword searched here, and
  // the line copied at once when it is held, unless hold_views() was asked.
  void process_line(std::string_view line, Console& console, LineOutput& out) {
    process_line({line, find_event_keyword(line)}, console, out);
    if (!hold_views_) before_reuse();
  }

  // From now on the lines given as texts stay where they are until
  // before_reuse too, as lines with their keywords always do.
  LineKeeper& hold_views() {
    hold_views_ = true;
    return *this;
  }
  void before_reuse() override;

  std::int32_t line_count() const;
  // -1 while a Ghost Task session runs on the node, else 0; 0 outside 0..64.
  int ghost_flag(int node) const;
  std::string_view held_line() const;

 private:
  void show_progress(std::string_view line, Console& console) const;
  void hold(std::string_view line, int node);

  void copy_held(std::string_view line);

  GhostFlags flags_;
  bool hold_views_ = false;
  std::unique_ptr<char[]> held_copy_;  // held_capacity_ bytes
  std::size_t held_capacity_ = 0;
  std::string_view held_;  // the held line: a view of the line, or of held_copy_
  int held_node_ = 0;      // node_number of the held line
  std::int32_t line_count_ = 0;
};

// Each line passes here: inline, so that the run's loop holds it whole.
inline void EventFilter::process_line(EventLine event, Console& console, LineOutput& out) {
  const std::string_view line = event.text;
  // The count wraps around like the 32-bit counter it is, without overflow.
  line_count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(line_count_) + 1U);

  show_progress(line, console);

  // Every line's node number is read, whatever it holds; a number that
  // cannot be read ends the run here, before anything of the line is kept.
  const int node = node_number(line);

  switch (action_of(event.keyword)) {
    case KeywordAction::kNewCall:
      // A new call: the line before it goes out with it, and whatever ran
      // on that line's node is over.
      out.write_line(held_line());
      out.write_line(line);
      flags_.clear(held_node_);
      break;
    case KeywordAction::kGhostTask:
      flags_.set(held_node_);
      break;
    case KeywordAction::kEvent:
      if (!flags_.is_set(node)) {
        out.write_line(line);
      }
      break;
    case KeywordAction::kEndSession:
      if (flags_.is_set(node)) {
        flags_.clear(node);
      } else {
        out.write_line(line);
      }
      break;
    case KeywordAction::kNone:
      break;
  }

  hold(line, node);
}

inline void EventFilter::show_progress(std::string_view line, Console& console) const {
  // The blanks wipe the line's place before each line.
  console.print_progress({layout::kCountRow, layout::kCountColumn}, line_count_,
                         {layout::kLineRow, layout::kLineColumn}, PlainText(layout::kLineBlanks),
                         line);
}

inline void EventFilter::hold(std::string_view line, int node) {
  held_ = line;
  held_node_ = node;
}

}  // namespace tarnwick
