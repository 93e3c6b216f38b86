// The engine's clock: the timer object, lap times and the millisecond clock
// of the frame loop.
#pragma once

#include <cstdint>

struct AppTimerRec {
  uint32_t mode;        // 1 = millisecond clock, 2 = high-resolution counter
  double tick;          // tick length in seconds (0.001)
  uint32_t startMs;     // mode 1 start
  int64_t startCount;   // mode 2 start
};

extern AppTimerRec AppTimer;  // started before main, ended at process exit

int32_t TimerInit(AppTimerRec* timer);                 // take one use of the timer resolution; start the timer
void TimerTerm();                                      // give one use back
double TimerElapsed(AppTimerRec* timer, double unit);  // time since the start in `unit` seconds; restarts
int32_t ClockMs();                                     // now in whole milliseconds (wraps)
int32_t TimerUseCount();                               // uses taken and not given back
