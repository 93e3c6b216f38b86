// The clock behind the frame loop: a millisecond counter and a sleep.
//
// Every platform service follows this shape: an abstract interface naming
// what the engine needs, an accessor returning the installed implementation,
// and an installer that tests use to put a fake in its place.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;             // milliseconds since an arbitrary start; wraps at 2^32
  virtual uint64_t NowCounter() = 0;        // high-resolution counter
  virtual uint64_t CounterFrequency() = 0;  // counts per second; 0 when there is no counter
  virtual void SleepMs(uint32_t ms) = 0;    // give up the processor for about ms milliseconds
  // Calendar time: milliseconds since 1970-01-01 00:00 UTC (the system's
  // time of day unless the clock is a stand-in).
  virtual int64_t WallMs();
};

// Where the calendar of the stand-in clocks starts: 2001-01-01 00:00 UTC, so
// seeds and time stamps of headless runs are the same in every run.
constexpr int64_t kFixedWallStartMs = 978307200000;

Clock& GetClock();             // the installed clock (the system clock until one is installed)
void SetClock(Clock* clock);   // install a clock; nullptr restores the system clock

// A clock that only moves when told to: headless runs and tests.
class VirtualClock final : public Clock {
 public:
  uint32_t NowMs() override { return static_cast<uint32_t>(now_us_ / 1000); }
  uint64_t NowCounter() override { return now_us_; }
  uint64_t CounterFrequency() override { return 1000000; }
  void SleepMs(uint32_t ms) override { now_us_ += static_cast<uint64_t>(ms) * 1000; }
  int64_t WallMs() override { return kFixedWallStartMs + static_cast<int64_t>(now_us_ / 1000); }
  void AdvanceMs(uint32_t ms) { now_us_ += static_cast<uint64_t>(ms) * 1000; }
  void SetMs(uint64_t ms) { now_us_ = ms * 1000; }

 private:
  uint64_t now_us_ = 0;
};

// The clock of headless runs: time passes only in sleeps, and a sleep ends
// one millisecond late, so the frame loop's "period - elapsed - 1" sleep
// lands exactly on the next frame and every logic frame costs 16 ms.
class SteppingClock final : public Clock {
 public:
  uint32_t NowMs() override { return static_cast<uint32_t>(now_ms_); }
  uint64_t NowCounter() override { return now_ms_ * 1000; }
  uint64_t CounterFrequency() override { return 1000000; }
  void SleepMs(uint32_t ms) override { now_ms_ += static_cast<uint64_t>(ms) + 1; }
  int64_t WallMs() override { return kFixedWallStartMs + static_cast<int64_t>(now_ms_); }

 private:
  uint64_t now_ms_ = 0;
};

}  // namespace platform
