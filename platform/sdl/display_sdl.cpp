/*
 * Shows finished pictures in an SDL window. Open finds the window and creates the renderer,
 * SetMode chooses the logical size and full screen, and Present uploads the pixels to a texture
 * kept between calls and draws it. An event watch notes a device reset in a flag, which the next
 * Present reports by returning false. A null renderer means not open, and both SetMode and Present
 * then refuse. A pinned window takes effect at the next Open.
 */
#include "platform/sdl/display_sdl.h"

#include <SDL.h>

#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace {

class SdlDisplayDevice final : public Display {
 public:
  bool Open(Window*) override {
    // SDL allows a window one renderer at a time, so the old one has to go before another is
    // created.
    Close();
    window_ = pinned_ ? pinned_ : SdlMainWindow();
    for (Uint32 id = 1; !window_ && id <= 64; ++id) window_ = SDL_GetWindowFromID(id);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    // -1 equals neither 0 nor 1, so the first Present sets vsync on the new renderer whichever way
    // it is asked for.
    vsync_ = -1;
    reset_ = false;
    SDL_AddEventWatch(&SdlDisplayDevice::Watch, this);
    return true;
  }

  void Close() override {
    // The watch is added only after a renderer exists, so a non-null renderer tells that there is
    // one to remove.
    if (renderer_) SDL_DelEventWatch(&SdlDisplayDevice::Watch, this);
    // The texture belongs to the renderer and is destroyed before it.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
  }

  int ListModes(DisplayMode* modes, int max) override {
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (index < 0) index = 0;
    // SDL returns a negative count on failure; the loop then does not run and the result is 0
    // modes.
    const int count = SDL_GetNumDisplayModes(index);
    int n = 0;
    for (int i = 0; i < count && n < max; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(index, i, &mode) != 0) continue;
      // Four-byte formats count as 32 bits whatever their padding.
      const int bytes = SDL_BYTESPERPIXEL(mode.format);
      const int bits = bytes == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
      modes[n++] = {mode.w, mode.h, mode.refresh_rate, bits};
    }
    return n;
  }

  bool SetMode(int32_t width, int32_t height, int32_t, bool fullScreen) override {
    if (!renderer_) return false;
    const bool isFull = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    // The desktop keeps its own mode; the picture is scaled to it.
    if (isFull != fullScreen && SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      return false;
    logicalWidth_ = width;
    logicalHeight_ = height;
    return SDL_RenderSetLogicalSize(renderer_, width, height) == 0;
  }

  bool Present(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool vsync) override {
    if (!renderer_ || !pixels) return false;
    if (reset_) {
      // The textures went with the device; the caller rebuilds everything.
      reset_ = false;
      return false;
    }
    // The texture is kept while the picture size stays the same; only a change of size, or the
    // first picture, makes a new one.
    if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!texture_) return false;
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
      textureWidth_ = width;
      textureHeight_ = height;
      // Until SetMode has given a size, the picture's own size serves as the logical one.
      if (logicalWidth_ == 0) SDL_RenderSetLogicalSize(renderer_, width, height);
    }
    if (vsync_ != (vsync ? 1 : 0)) {
      SDL_RenderSetVSync(renderer_, vsync ? 1 : 0);  // not every renderer can; the picture still shows
      vsync_ = vsync ? 1 : 0;
    }
    // ARGB8888 words are B, G, R, A in memory on this little-endian machine,
    // the layout of the engine's pixels.
    if (SDL_UpdateTexture(texture_, nullptr, pixels, pitch) != 0) return false;
    // The clear paints black where the scaled picture leaves bars at the edges.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer_) != 0) return false;
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(renderer_);
    return true;
  }

 private:
  static int SDLCALL Watch(void* self, SDL_Event* event) {
    if (event->type == SDL_RENDER_DEVICE_RESET)
      static_cast<SdlDisplayDevice*>(self)->reset_ = true;
    // SDL ignores the return value of an event watch.
    return 0;
  }

  SDL_Window* window_ = nullptr;

 public:
  SDL_Window* pinned_ = nullptr;

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  int32_t logicalWidth_ = 0, logicalHeight_ = 0;
  int vsync_ = -1;
  bool reset_ = false;
};

SdlDisplayDevice& Device() {
  static SdlDisplayDevice device;
  return device;
}

}  // namespace

Display* SdlDisplay() { return &Device(); }
void SdlDisplayUseWindow(void* sdlWindow) { Device().pinned_ = static_cast<SDL_Window*>(sdlWindow); }

}  // namespace platform
