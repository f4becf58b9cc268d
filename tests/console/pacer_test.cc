#include "internal/pacer.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Pacer, FirstIsDueThenOncePerInterval) {
  Pacer pacer(100);
  EXPECT_TRUE(pacer.due(5000));
  EXPECT_FALSE(pacer.due(5000));
  EXPECT_FALSE(pacer.due(5099));
  EXPECT_TRUE(pacer.due(5100));
  EXPECT_FALSE(pacer.due(5150));
  pacer.mark(5190);  // a frame drawn outside the pace restarts the interval
  EXPECT_FALSE(pacer.due(5250));
  EXPECT_TRUE(pacer.due(5290));
}

TEST(Pacer, ClockMovesForward) {
  const auto first = monotonic_coarse_ns();
  EXPECT_GT(first, 0);
  EXPECT_GE(monotonic_coarse_ns(), first);
}

}  // namespace
}  // namespace tarnwick
