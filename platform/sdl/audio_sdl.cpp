// The sound card through SDL: the mixer is pulled on SDL's audio thread.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

namespace {

class SdlAudio final : public Audio {
 public:
  bool Open(int32_t rate, AudioPull pull, void* user) override {
    Close();
    if (!pull) return false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "qex: no sound: %s\n", SDL_GetError());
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
      std::fprintf(stderr, "qex: no sound: %s\n", SDL_GetError());
      pull_ = nullptr;
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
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
