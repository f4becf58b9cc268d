// The pace of drawing: at most one frame (or stream write-out) per interval.
// Pure: the caller passes the time, read from monotonic_coarse_ns().
#pragma once

#include <cstdint>

namespace tarnwick {

// A monotonic clock in nanoseconds, of coarse resolution (a few ms) and so
// cheap enough to read once per event line.
std::int64_t monotonic_coarse_ns();

class Pacer {
 public:
  static constexpr std::int64_t kFrameInterval = 33'000'000;  // about 30 a second

  explicit Pacer(std::int64_t interval_ns = kFrameInterval) : interval_(interval_ns) {}

  // True when the interval has passed since the last mark (always the first
  // time); then the time is marked.
  bool due(std::int64_t now_ns) {
    if (marked_ && now_ns - last_ < interval_) {
      return false;
    }
    mark(now_ns);
    return true;
  }

  // Something was drawn now, outside the pace (a flush).
  void mark(std::int64_t now_ns) {
    last_ = now_ns;
    marked_ = true;
  }

 private:
  std::int64_t interval_;
  std::int64_t last_ = 0;
  bool marked_ = false;
};

}  // namespace tarnwick
