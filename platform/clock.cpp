/*
 * Provides the real clock and the pointer to the installed one. Elapsed time comes from the steady
 * clock, so setting the system's time cannot move it; WallMs reads the calendar.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  uint32_t NowMs() override {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Since()).count());
  }
  uint64_t NowCounter() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Since()).count());
  }
  uint64_t CounterFrequency() override { return 1000000000; }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  static std::chrono::steady_clock::duration Since() {
    // Set by the first call, so counts begin near 0 at first use.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - start;
  }
};

SystemClock system_clock;
Clock* installed = &system_clock;

}  // namespace

int64_t Clock::WallMs() {
  using namespace std::chrono;
  // Lookup before :: skips objects, so this names the std::chrono type, not the variable above.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Clock& GetClock() { return *installed; }
void SetClock(Clock* clock) { installed = clock ? clock : &system_clock; }

}  // namespace platform
