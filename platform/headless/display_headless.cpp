/*
 * Acts as a display without a screen: opening it and setting a mode only record values, and a
 * successful Present keeps an opaque copy of the picture with its size and running counts. Callers
 * reach the current display through GetDisplay, with the headless one as default and fallback.
 * Open has to come before SetMode or Present, which both fail while the display is closed.
 */
#include <cstddef>
#include <cstring>

#include "platform/display.h"

namespace platform {
namespace {

HeadlessDisplay headless_display;
Display* installed = &headless_display;

}  // namespace

Display& GetDisplay() { return *installed; }
void SetDisplay(Display* display) { installed = display ? display : &headless_display; }
HeadlessDisplay& GetHeadlessDisplay() { return headless_display; }

bool HeadlessDisplay::Open(Window*) {
  open_ = true;
  reset_ = false;
  return true;
}

void HeadlessDisplay::Close() { open_ = false; }

int HeadlessDisplay::ListModes(DisplayMode* modes, int max) {
  int n = 0;
  for (const DisplayMode& mode : modes_) {
    if (n >= max) break;
    modes[n++] = mode;
  }
  return n;
}

bool HeadlessDisplay::SetMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen) {
  if (!open_) return false;
  mode_ = {width, height, 0, bitsPerPixel};
  fullScreen_ = fullScreen;
  return true;
}

bool HeadlessDisplay::Present(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool vsync) {
  if (!open_ || reset_ || !pixels || width < 1 || height < 1) {
    // A pending reset_ fails one call only: it is dropped here, so the next Present of a valid
    // picture on an open display goes through. The last picture and the counts stay untouched.
    reset_ = false;
    return false;
  }
  last_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The screen shows no alpha: the picture is kept opaque, as it is seen,
  // converted in the one pass that copies it.
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* out = &last_[static_cast<size_t>(y) * static_cast<size_t>(width)];
    // The pitch counts bytes, not pixels, and the signed product also allows a negative pitch,
    // whose rows run backward in memory.
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, in + static_cast<ptrdiff_t>(x) * 4, 4);
      out[x] = p | 0xFF000000u;
    }
  }
  lastWidth_ = width;
  lastHeight_ = height;
  ++presents_;
  if (vsync) ++vsyncs_;
  return true;
}

void HeadlessDisplay::Clear() {
  last_.clear();
  lastWidth_ = lastHeight_ = 0;
  presents_ = vsyncs_ = 0;
  open_ = fullScreen_ = reset_ = false;
  mode_ = {0, 0, 0, 0};
  modes_.clear();
}

}  // namespace platform
