// The one place that chooses which keyword search the program runs.
#include "filter/event_keyword.h"

#include <span>
#include <string_view>

namespace tarnwick {

#if defined(__SSE2__)

// The searches, the processor asked once, on the first call: never in a
// static initializer, whose order against other files' is unknown.
std::span<const KeywordSearch> keyword_searches() {
  static constexpr KeywordSearch kAll[] = {{"portable", find_event_keyword_portable, nullptr},
                                           {"sse2", find_event_keyword_sse2, mark_keywords_sse2},
                                           {"avx2", find_event_keyword_avx2, mark_keywords_avx2}};
  const std::span<const KeywordSearch> all = kAll;
  return have_avx2() ? all : all.first(2);
}

bool have_avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

EventKeyword find_event_keyword(std::string_view line) {
  static const auto fastest = keyword_searches().back().find;
  return fastest(line);
}

#else

std::span<const KeywordSearch> keyword_searches() {
  static constexpr KeywordSearch kPortable[] = {{"portable", find_event_keyword_portable, nullptr}};
  return kPortable;
}

EventKeyword find_event_keyword(std::string_view line) { return find_event_keyword_portable(line); }

#endif

}  // namespace tarnwick
