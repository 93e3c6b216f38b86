#include "core/timer.h"

#include <cstdlib>

#include "platform/clock.h"

AppTimerRec AppTimer;

namespace {

int32_t use_count = 0;
int64_t counter_frequency = 0;

uint64_t Frequency() { return platform::GetClock().CounterFrequency(); }

// Truncates toward zero and keeps the low 32 bits, as a 32-bit tick count would.
int32_t WrapMs(double ms) {
  if (!(ms >= 0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// The process-wide timer is up before anything else asks for the time.
[[maybe_unused]] const bool app_timer_started = [] {
  TimerInit(&AppTimer);
  std::atexit(TimerTerm);
  return true;
}();

}  // namespace

int32_t TimerInit(AppTimerRec* timer) {
  platform::Clock& clock = platform::GetClock();
  // Raising the timer resolution is a Windows matter; the count is kept for
  // symmetry with TimerTerm.
  if (use_count == 0) counter_frequency = static_cast<int64_t>(Frequency());
  timer->mode = counter_frequency != 0 ? 2 : 1;
  timer->tick = 0.001;
  timer->startMs = clock.NowMs();
  timer->startCount = static_cast<int64_t>(clock.NowCounter());
  ++use_count;
  return 1;
}

void TimerTerm() {
  if (use_count > 0) --use_count;
}

double TimerElapsed(AppTimerRec* timer, double unit) {
  platform::Clock& clock = platform::GetClock();
  double result;
  if (timer->mode == 2 && Frequency() != 0) {
    int64_t now = static_cast<int64_t>(clock.NowCounter());
    result = static_cast<double>(now - timer->startCount) / (static_cast<double>(Frequency()) * unit);
    timer->startCount = now;
  } else {
    uint32_t now = clock.NowMs();
    result = static_cast<double>(now - timer->startMs) / (unit * 1000.0);  // unsigned difference: wrap-safe
    timer->startMs = now;
  }
  return result;
}

int32_t ClockMs() {
  platform::Clock& clock = platform::GetClock();
  // The installed clock decides; a test or headless clock may replace the
  // system one after start.
  uint64_t frequency = Frequency();
  if (AppTimer.mode == 2 && frequency != 0)
    return WrapMs(static_cast<double>(clock.NowCounter()) / (static_cast<double>(frequency) * 0.001));
  return WrapMs(static_cast<double>(clock.NowMs()) / (0.001 * 1000));
}

int32_t TimerUseCount() { return use_count; }
