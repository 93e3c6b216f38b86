// The audio output service: a device that pulls 16-bit stereo frames from
// the sound layer's mixer at a fixed rate.
//
// The real device pulls on its own thread whenever it needs more sound; the
// headless device pulls only when told to, so that a run's sound follows its
// virtual clock and comes out the same every time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace platform {

// Fills `frames` interleaved stereo frames (left, right) at the open rate.
// Runs on the device's thread; the callee does its own locking.
using AudioPull = void (*)(void* user, int16_t* out, int32_t frames);

class Audio {
 public:
  virtual ~Audio() = default;
  // Opens the device at `rate` Hz and starts pulling; false when no device
  // could be opened. Opening an open device closes it first.
  virtual bool Open(int32_t rate, AudioPull pull, void* user) = 0;
  // Stops pulling: once this returns, `pull` is not called again.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

Audio& GetAudio();          // the installed device (the headless one until one is installed)
void SetAudio(Audio* audio);  // install a device; nullptr restores the headless one

// Pulls only in AdvanceToMs, and keeps what it pulled when capturing.
// Time runs on while it is closed: those frames are silence.
class HeadlessAudio final : public Audio {
 public:
  bool Open(int32_t rate, AudioPull pull, void* user) override;
  void Close() override;
  bool IsOpen() const override { return pull_ != nullptr; }

  // Pulls every frame from the last call up to `ms` milliseconds after the
  // start: frame n of the run ends at n x rate / 1000, so 16 ms at 44,100 Hz
  // alternate between 705 and 706 frames and never drift.
  void AdvanceToMs(uint64_t ms);
  // Headless runs: a logic frame begins `ms` milliseconds into the run (16 a
  // frame). The device catches up to it, plus what the sleeps between frames
  // added beyond the frames' own spacing, so it never has to go back.
  void AdvanceToFrameMs(uint64_t ms);
  // Headless runs: the clock slept `ms`. Once frames have begun, the device
  // runs on by as much, so that a wait outside the logic frames (the
  // shutdown's wait for the exit voice) hears its sound end.
  void Slept(uint64_t ms);
  void SetCapture(bool on) { capture_ = on; }
  void SetRate(int32_t rate) { rate_ = rate; }  // the rate used while closed
  const std::vector<int16_t>& Captured() const { return captured_; }  // interleaved stereo
  int32_t Rate() const { return rate_; }
  uint64_t FramesPulled() const { return frames_; }
  void Reset();  // closed, nothing captured, time back to 0, 44,100 Hz

 private:
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int32_t rate_ = 44100;
  bool capture_ = false;
  uint64_t frames_ = 0;
  bool frames_begun_ = false;
  uint64_t frame_ms_ = 0;   // the last frame's time
  uint64_t lead_ms_ = 0;    // how far sleeps have run the device ahead of the frames
  uint64_t slept_ms_ = 0;   // slept since the last frame
  std::vector<int16_t> captured_;
  std::vector<int16_t> scratch_;
};

HeadlessAudio& GetHeadlessAudio();

// The clock of headless runs: a SteppingClock whose sleeps also run the
// headless device on (HeadlessAudio::Slept). `settle`, when given, runs
// before each such mix, so what is mixed never depends on thread timing.
class SoundSteppingClock final : public Clock {
 public:
  explicit SoundSteppingClock(void (*settle)() = nullptr) : settle_(settle) {}
  uint32_t NowMs() override { return steps_.NowMs(); }
  uint64_t NowCounter() override { return steps_.NowCounter(); }
  uint64_t CounterFrequency() override { return steps_.CounterFrequency(); }
  int64_t WallMs() override { return steps_.WallMs(); }
  void SleepMs(uint32_t ms) override;

 private:
  SteppingClock steps_;
  void (*settle_)();
};

}  // namespace platform
