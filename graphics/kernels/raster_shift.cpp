// The raster-shift kernel.
#include "graphics/kernels/raster_shift.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/fx_support.h"
#include "graphics/tables.h"

namespace {

// A missing or short table is the game's fault; it is said once per table
// number, not once a frame.
bool ReportedMissing[kGfxTableSlots + 1];

void ReportMissing(int32_t table, int64_t line) {
  const int slot = table >= 0 && table < kGfxTableSlots ? table : kGfxTableSlots;
  if (ReportedMissing[slot]) return;
  ReportedMissing[slot] = true;
  std::fprintf(stderr, "raster shift: table %d has no line %lld; rows without a line are not drawn\n", table,
               static_cast<long long>(line));
}

int16_t Field(const uint8_t* line, int i) {
  return static_cast<int16_t>(static_cast<uint16_t>(line[2 * i] | line[2 * i + 1] << 8));
}

}  // namespace

int32_t BltFxRaster(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/, int32_t /*prm0*/,
                    int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  BltPixels sp, dp;
  if (!BltLockPixels(src, &sp) || !BltLockPixels(dst, &dp) || !BltCurChr) return 0;
  const DXGLRect s = *srcRect;
  const int64_t left = dstRect->left, top = dstRect->top;
  const int64_t width = int64_t{s.right} - s.left, height = int64_t{s.bottom} - s.top;
  if (width <= 0 || height <= 0) return 1;
  const fx::Bounds out = fx::WriteBounds(dstClip, dp);
  if (out.Empty()) return 1;
  // Source rows clamp to the source clip (the rectangle itself when there is
  // none), and never leave the source surface.
  const DXGLRect k = srcClip ? *srcClip : s;
  const int64_t rowLo = std::max<int64_t>(k.top, 0), rowHi = std::min<int64_t>(k.bottom, sp.height) - 1;
  if (rowHi < rowLo) return 1;

  const int32_t* p = fx::Params(prm);
  const int32_t table = p[0], firstLine = p[1], drawLo = p[2], drawHi = p[3], shiftLo = p[4], shiftHi = p[5];
  const TblSlot* slot = TblSlotGet(table);
  const uint8_t* lines = slot && slot->block ? slot->block : nullptr;
  const int64_t lineCount = lines ? slot->byteSize / kRstExLineBytes : 0;

  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const BltRowFn row = BltRowFor(st);
  // Rows above the clip are never drawn; the line of a row depends only on
  // its distance from the layer's top.
  const int64_t k0 = std::max<int64_t>(0, out.top - top), k1 = std::min<int64_t>(height, out.bottom - top);
  for (int64_t i = k0; i < k1; ++i) {
    const int64_t y = top + i;
    const int64_t lineNo = int64_t{firstLine} + i;
    if (lineNo < 0 || lineNo >= lineCount) {
      ReportMissing(table, lineNo);
      continue;
    }
    const uint8_t* line = lines + lineNo * kRstExLineBytes;
    const int32_t key = Field(line, 2);
    if (key < drawLo || key > drawHi) continue;
    int64_t dx = 0, sy = y;
    if (key >= shiftLo && key <= shiftHi) {
      dx = Field(line, 0);
      sy = y - Field(line, 1);
    }
    const int64_t srcRow = std::clamp<int64_t>(sy - top + s.top, rowLo, rowHi);
    // Source column s.left + j lands on x0 + j; only columns inside the clip
    // and inside the source surface are drawn.
    const int64_t x0 = left + dx;
    const int64_t j0 = std::max<int64_t>({0, out.left - x0, -int64_t{s.left}});
    const int64_t j1 = std::min<int64_t>({width, out.right - x0, sp.width - int64_t{s.left}});
    if (j1 <= j0) continue;
    row(dp.Row(y) + (x0 + j0), sp.Row(srcRow) + (s.left + j0), static_cast<int>(j1 - j0), st);
  }
  return 1;
}

void RasterShiftReset() { std::memset(ReportedMissing, 0, sizeof ReportedMissing); }
