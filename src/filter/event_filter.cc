#include "filter/event_filter.h"

#include <cstring>

#include "base/fatal_error.h"

namespace tarnwick {

// Memory that runs out here is reported by the run, by the step it ran out
// in: "Out of memory" at the start, "Out of string space" for a line.
EventFilter::EventFilter() {
  held_copy_.reset(new char[kMaxEventLine]);
  held_capacity_ = kMaxEventLine;
  held_ = std::string_view(held_copy_.get(), 0);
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
