#include "platform/audio.h"

#include <algorithm>

namespace platform {

namespace {
Audio* installed = nullptr;
}  // namespace

HeadlessAudio& GetHeadlessAudio() {
  static HeadlessAudio audio;
  return audio;
}

Audio& GetAudio() { return installed ? *installed : GetHeadlessAudio(); }
void SetAudio(Audio* audio) { installed = audio; }

bool HeadlessAudio::Open(int32_t rate, AudioPull pull, void* user) {
  if (!pull || rate < 1000 || rate > 384000) return false;
  pull_ = pull;
  user_ = user;
  rate_ = rate;
  return true;
}

void HeadlessAudio::Close() {
  pull_ = nullptr;
  user_ = nullptr;
}

void HeadlessAudio::AdvanceToMs(uint64_t ms) {
  uint64_t target = ms * static_cast<uint64_t>(rate_) / 1000;
  while (frames_ < target) {
    int32_t n = static_cast<int32_t>(std::min<uint64_t>(target - frames_, 4096));
    scratch_.assign(static_cast<size_t>(n) * 2, 0);
    if (pull_) pull_(user_, scratch_.data(), n);
    if (capture_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    frames_ += static_cast<uint64_t>(n);
  }
}

void HeadlessAudio::AdvanceToFrameMs(uint64_t ms) {
  // Sleeps longer than the step to this frame (a wait inside the last one)
  // stay ahead; the frame loop's own sleep between frames is the step itself.
  if (frames_begun_) {
    const uint64_t step = ms > frame_ms_ ? ms - frame_ms_ : 0;
    if (slept_ms_ > step) lead_ms_ += slept_ms_ - step;
  }
  frames_begun_ = true;
  frame_ms_ = ms;
  slept_ms_ = 0;
  AdvanceToMs(frame_ms_ + lead_ms_);
}

void HeadlessAudio::Slept(uint64_t ms) {
  // Before the first frame nothing plays yet, and the run's sound starts at 0.
  if (!frames_begun_) return;
  slept_ms_ += ms;
  AdvanceToMs(frame_ms_ + lead_ms_ + slept_ms_);
}

void SoundSteppingClock::SleepMs(uint32_t ms) {
  const uint32_t before = steps_.NowMs();
  steps_.SleepMs(ms);
  if (settle_) settle_();
  GetHeadlessAudio().Slept(steps_.NowMs() - before);
}

void HeadlessAudio::Reset() {
  Close();
  rate_ = 44100;
  capture_ = false;
  frames_ = 0;
  frames_begun_ = false;
  frame_ms_ = lead_ms_ = slept_ms_ = 0;
  captured_.clear();
  captured_.shrink_to_fit();
}

}  // namespace platform
