/*
 * Checks the millisecond clock and the lap timer against a virtual clock that the fixture installs
 * before each test and removes afterwards, so time moves only when a test sets or advances it.
 */
#include <gtest/gtest.h>

#include "core/timer.h"
#include "platform/clock.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock); }
  void TearDown() override { platform::SetClock(nullptr); }
  platform::VirtualClock clock;
};

TEST_F(TimerTest, ClockMsFollowsTheInstalledClockAndWraps) {
  clock.SetMs(123456);
  EXPECT_EQ(ClockMs(), 123456);
  clock.SetMs((1ull << 32) + 7);  // a 32-bit tick count wraps
  EXPECT_EQ(ClockMs(), 7);
  clock.SetMs((1ull << 31) + 1);
  EXPECT_EQ(ClockMs(), static_cast<int32_t>(0x80000001u));
}

TEST_F(TimerTest, ElapsedIsALapTimerInAnyUnit) {
  AppTimerRec t;
  int32_t uses = TimerUseCount();
  TimerInit(&t);
  EXPECT_EQ(t.mode, 2u);  // the virtual clock has a counter
  EXPECT_EQ(TimerUseCount(), uses + 1);
  clock.AdvanceMs(250);
  EXPECT_DOUBLE_EQ(TimerElapsed(&t, 0.001), 250.0);
  clock.AdvanceMs(1500);
  EXPECT_DOUBLE_EQ(TimerElapsed(&t, 1.0), 1.5);
  EXPECT_DOUBLE_EQ(TimerElapsed(&t, 0.001), 0.0);  // restarted by the last call
  TimerTerm();
  EXPECT_EQ(TimerUseCount(), uses);
}

TEST_F(TimerTest, MillisecondModeIsWrapSafe) {
  AppTimerRec t;
  TimerInit(&t);
  TimerTerm();
  // Set by hand because TimerInit picks mode 2 on this clock. The start is 4294967286, and 30 ms
  // later a 32-bit count stands at 20; 20 minus the start, modulo 2^32, is 30.
  t.mode = 1;
  clock.SetMs((1ull << 32) - 10);
  t.startMs = clock.NowMs();
  clock.AdvanceMs(30);  // across the wrap of the millisecond clock
  EXPECT_DOUBLE_EQ(TimerElapsed(&t, 0.001), 30.0);
}

}  // namespace
