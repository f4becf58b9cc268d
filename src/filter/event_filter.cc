#include "filter/event_filter.h"

#include <cstring>

#include "base/fatal_error.h"
#include "console/screen_layout.h"
#include "filter/event_keyword.h"
#include "filter/node_number.h"

namespace tarnwick {

namespace {

// The blanks that wipe the line's place before each line.
constexpr PlainText kBlanks = layout::kLineBlanks;

}  // namespace

// Memory that runs out here is reported by the run, by the step it ran out
// in: "Out of memory" at the start, "Out of string space" for a line.
EventFilter::EventFilter() {
  held_copy_.reset(new char[kMaxEventLine]);
  held_capacity_ = kMaxEventLine;
  held_ = std::string_view(held_copy_.get(), 0);
}

void EventFilter::process_line(std::string_view line, Console& console, LineOutput& out) {
  // The count wraps around like the 32-bit counter it is, without overflow.
  line_count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(line_count_) + 1U);

  show_progress(line, console);

  // Every line's node number is read, whatever it holds; a number that
  // cannot be read ends the run here, before anything of the line is kept.
  const int node = node_number(line);

  switch (action_of(keyword_in(line))) {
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

void EventFilter::show_progress(std::string_view line, Console& console) const {
  console.print_progress({layout::kCountRow, layout::kCountColumn}, line_count_,
                         {layout::kLineRow, layout::kLineColumn}, kBlanks, line);
}

void EventFilter::hold(std::string_view line, int node) {
  if (hold_views_) {
    held_ = line;
  } else {
    copy_held(line);
  }
  held_node_ = node;
}

void EventFilter::before_reuse() {
  if (held_.data() != held_copy_.get()) copy_held(held_);
}

// The buffer was made for the longest event line (kMaxEventLine), so the copy normally
// reuses it; only a longer line makes it grow.
void EventFilter::copy_held(std::string_view line) {
  if (line.size() > held_capacity_) {
    held_copy_.reset(new char[line.size()]);
    held_capacity_ = line.size();
  }
  if (!line.empty()) {
    std::memcpy(held_copy_.get(), line.data(), line.size());
  }
  held_ = std::string_view(held_copy_.get(), line.size());
}

std::int32_t EventFilter::line_count() const { return line_count_; }

int EventFilter::ghost_flag(int node) const { return flags_.value(node); }

std::string_view EventFilter::held_line() const { return held_; }

}  // namespace tarnwick
