// EventLine: an event line of a dayfile and the keyword it holds, as the
// reader hands them on together: the keyword is found where the line's
// block is marked, and the filter acts on it without a search of its own.
#pragma once

#include <string_view>

#include "filter/event_keyword.h"

namespace tarnwick {

struct EventLine {
  std::string_view text;
  EventKeyword keyword;  // find_event_keyword(text)
};

}  // namespace tarnwick
