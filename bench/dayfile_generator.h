// A deterministic source of realistic TBBS dayfile lines: "(NN) HH:MM:SS
// ..." event lines of callers on several nodes, interleaved, with every
// event keyword, many lines without one, Ghost Task sessions on the event
// nodes, and the day's header, startup and shutdown lines. The same seed
// gives the same lines on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick::bench {

class DayfileGenerator {
 public:
  explicit DayfileGenerator(std::uint64_t seed = 1);

  // Appends the next event line, without its terminator, to out.
  void next_line(std::string& out);

 private:
  enum class State { kIdle, kCaller, kGhost };

  struct Node {
    State state = State::kIdle;
    int steps_left = 0;
  };

  static constexpr int kNodes = 8;

  std::uint64_t random();
  int below(int bound);  // 0 to bound - 1
  void stamp(int node, std::string& out) const;
  bool step_node(int node, std::string& out);
  void caller_line(int node, std::string& out);
  void ghost_line(int node, std::string& out);
  void day_line(std::string& out);

  std::uint64_t state_;
  std::array<Node, kNodes + 1> nodes_{};  // 1 to kNodes
  std::int64_t clock_ = 0;                // seconds since the first midnight
  int day_ = 0;
  int day_lines_ = 0;  // lines of the day's opening still to come
  bool day_closed_ = false;
  std::string pending_;  // a line that must follow the last one at once
  int message_ = 4410;
};

}  // namespace tarnwick::bench
