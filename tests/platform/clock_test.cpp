#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(VirtualClock, MovesOnlyWhenTold) {
  platform::VirtualClock clock;
  platform::SetClock(&clock);
  EXPECT_EQ(platform::GetClock().NowMs(), 0u);
  platform::GetClock().SleepMs(16);
  clock.AdvanceMs(16);
  EXPECT_EQ(platform::GetClock().NowMs(), 32u);
  // The millisecond counter wraps like a 32-bit tick count.
  clock.SetMs((1ull << 32) + 5);
  EXPECT_EQ(platform::GetClock().NowMs(), 5u);
  platform::SetClock(nullptr);
}
