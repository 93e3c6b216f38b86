// What the plain and the scaled kernel share: the draw state of the call and
// the pixels of a surface as the kernels address them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/blt_table.h"
#include "graphics/kernels/pixel_math.h"

// A locked 32-bit surface.
struct BltPixels {
  uint8_t* base = nullptr;  // pixel (0, 0)
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint32_t* Row(int64_t y) const { return reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch); }
};

// Locks the surface of a physical slot for drawing; false when the slot is
// empty or out of the table, the lock fails, or the pixels are not 32-bit.
bool BltLockPixels(int32_t slot, BltPixels* out);

// The pixel state of the draw state in BltCurChr.
BltPixelState BltCurPixelState(const int32_t* toneVec, uint32_t colourKey);
