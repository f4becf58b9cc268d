/*
 * Reads a monotonic clock as one nanosecond count, using the coarse clock where the platform
 * defines it.
 */
#include "internal/pacer.h"

#include <time.h>

namespace tarnwick {

std::int64_t monotonic_coarse_ns() {
#ifdef CLOCK_MONOTONIC_COARSE
  constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
  constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
  struct timespec now {};
  if (clock_gettime(kClock, &now) != 0) {
    // A failed read yields 0.
    return 0;
  }
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace tarnwick
