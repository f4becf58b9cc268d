// GhostFlags: for each node 0 to 64, whether a Ghost Task session runs on it.
// Other node numbers have no flag: theirs reads as not set, and setting or
// clearing it changes nothing.
#pragma once

#include <array>
#include <cstdint>

namespace tarnwick {

class GhostFlags {
 public:
  static constexpr int kFirstNode = 0;
  static constexpr int kLastNode = 64;

  // -1 while set, 0 while clear; 0 for a node without a flag.
  int value(int node) const { return has_flag(node) ? flags_[static_cast<unsigned>(node)] : 0; }
  bool is_set(int node) const { return value(node) == kSet; }

  void set(int node) { store(node, kSet); }
  void clear(int node) { store(node, kClear); }

 private:
  static constexpr std::int16_t kSet = -1;
  static constexpr std::int16_t kClear = 0;

  static bool has_flag(int node) { return node >= kFirstNode && node <= kLastNode; }
  void store(int node, std::int16_t flag) {
    if (has_flag(node)) {
      flags_[static_cast<unsigned>(node)] = flag;
    }
  }

  std::array<std::int16_t, kLastNode - kFirstNode + 1> flags_{};
};

}  // namespace tarnwick
