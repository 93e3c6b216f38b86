// The sound card through SDL: the mixer is pulled on SDL's audio thread.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/debug_output.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

namespace {

// ALSA and the sound servers print their own lines when there is no sound
// card, and SDL its reason: the player gets the engine's one line instead,
// unless the debug setting asks for all of them. Only start-up and shutdown
// run in here, while no other thread writes to the terminal.
class QuietStderr {
 public:
  QuietStderr() {
    if (DebugOutput()) return;
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

void DebugLine(const char* what) {
  if (DebugOutput()) std::fprintf(stderr, "qex: sound: %s: %s\n", what, SDL_GetError());
}

class SdlAudio final : public Audio {
 public:
  bool Open(int32_t rate, AudioPull pull, void* user) override {
    Close();
    if (!pull) return false;
    QuietStderr quiet;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        DebugLine("no audio driver");
        return false;
      }
      started_subsystem_ = true;
    }
    pull_ = pull;
    user_ = user;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 12 ms at 44,100 Hz: close to the position bookkeeping's 8 ms
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
      DebugLine("no audio device");
      pull_ = nullptr;
      // Nothing is left open: the driver goes with the device it found none of.
      if (started_subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_subsystem_ = false;
      }
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    QuietStderr quiet;
    if (device_ != 0) {
      // Waits for a running callback; none follows.
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    pull_ = nullptr;
    user_ = nullptr;
    if (started_subsystem_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      started_subsystem_ = false;
    }
  }

  bool IsOpen() const override { return device_ != 0; }

 private:
  static void Callback(void* self, Uint8* stream, int len) {
    SdlAudio* audio = static_cast<SdlAudio*>(self);
    std::memset(stream, 0, static_cast<size_t>(len));
    audio->pull_(audio->user_, reinterpret_cast<int16_t*>(stream), len / 4);
  }

  SDL_AudioDeviceID device_ = 0;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  bool started_subsystem_ = false;
};

SdlAudio sdl_audio;

}  // namespace

Audio* SdlAudioDevice() { return &sdl_audio; }

}  // namespace platform
