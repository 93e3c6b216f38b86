// Pages and sprites for the drawing benchmarks, filled pixel by pixel.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

namespace bench {

// A heap surface of w x h in the slot, each pixel from pixel(x, y).
inline void MakeSurface(int slot, int w, int h, uint32_t (*pixel)(int, int)) {
  DXGLmakeSurf(slot, w, h, kSurfHeap);
  DXGLSurf* s = DXGLSurfTable[slot];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch)[x] = pixel(x, y);
}

// A 256x256 sprite: opaque inside a circle, a soft alpha edge, clear outside.
inline uint32_t SpritePixel(int x, int y) {
  double r = std::hypot(x - 127.5, y - 127.5);
  int a = r < 100 ? 255 : (r > 128 ? 0 : static_cast<int>((128 - r) * 255 / 28));
  uint32_t c = static_cast<uint32_t>((x * 7) & 0xFF) | static_cast<uint32_t>((y * 5) & 0xFF) << 8 | 0x400000u;
  return static_cast<uint32_t>(a) << 24 | c;
}

}  // namespace bench
