// The mesh warp effect.
#include "graphics/kernels/mesh_warp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "graphics/tables.h"

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The position n sixteenths of the way from p to q, the offset cut toward
// zero, in the 32-bit arithmetic of the node steppers.
inline int32_t Between(int32_t p, int32_t q, int64_t n) {
  const int32_t delta = Wrap(int64_t{q} - p);
  return Wrap(int64_t{p} + n * delta / kMeshCell);
}

}  // namespace

int32_t BltFxGridWarp(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t*, int32_t src,
                      const DXGLRect*, const DXGLRect*, const int32_t*, int32_t, int32_t, int32_t,
                      const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !prm || !toneVec || !BltCurChr) return 0;
  BltPixels sp, dp;
  if (!BltLockPixels(src, &sp) || !BltLockPixels(dst, &dp)) return 0;
  const ChrRec* chr = BltCurChr;
  const BltPixelState st = BltCurPixelState(toneVec, colourKey);

  const int32_t table = prm[0], firstCol = prm[1], firstRow = prm[2], cellsX = prm[3], cellsY = prm[4];
  const int32_t offX = prm[5], offY = prm[6];
  if (cellsX <= 0 || cellsY <= 0 || cellsX > kMeshMaxCells) return 1;
  // The node range must lie inside the table: columns inside its width, and
  // every node inside the block.
  const TblSlot* slot = TblSlotGet(table);
  if (!slot || !slot->block || slot->byteSize < 4) return 1;
  const int64_t width = slot->block[0] | slot->block[1] << 8;
  if (firstCol < 0 || firstRow < 0 || int64_t{firstCol} + cellsX >= width) return 1;
  const int64_t lastNode = (int64_t{firstRow} + cellsY) * width + firstCol + cellsX;
  if (4 + 4 * (lastNode + 1) > int64_t{slot->byteSize}) return 1;
  const uint8_t* nodes = slot->block + 4 + 4 * (int64_t{firstRow} * width + firstCol);

  // Source positions of mesh node (k, j).
  const int32_t sx0 = chr->srcX, sy0 = chr->srcY;
  auto node = [&](int64_t k, int64_t j, int32_t* sx, int32_t* sy) {
    int16_t d[2];
    std::memcpy(d, nodes + 4 * (j * width + k), 4);
    *sx = Wrap(kMeshCell * k + d[0] + int64_t{offX} + sx0);
    *sy = Wrap(kMeshCell * j + d[1] + int64_t{offY} + sy0);
  };

  // Samples come from the character's source rectangle, as far as the surface has it.
  const int64_t ul = std::max<int64_t>(sx0, 0), vt = std::max<int64_t>(sy0, 0);
  const int64_t ur = std::min<int64_t>(int64_t{sx0} + chr->srcW, sp.width);
  const int64_t vb = std::min<int64_t>(int64_t{sy0} + chr->srcH, sp.height);

  const int64_t L = dstRect->left, T = dstRect->top;
  const int64_t XE = L + int64_t{kMeshCell} * cellsX, YE = T + int64_t{kMeshCell} * cellsY;
  int64_t x0 = std::max<int64_t>(L, 0), x1 = std::min<int64_t>(XE, dp.width);
  int64_t y0 = std::max<int64_t>(T, 0), y1 = std::min<int64_t>(YE, dp.height);
  if (dstClip) {
    x0 = std::max<int64_t>(x0, dstClip->left);
    x1 = std::min<int64_t>(x1, dstClip->right);
    y0 = std::max<int64_t>(y0, dstClip->top);
    y1 = std::min<int64_t>(y1, dstClip->bottom);
  }
  if (x1 <= x0 || y1 <= y0 || ur <= ul || vb <= vt) return 1;

  const BltRowFn row = BltRowFor(st);
  const bool sameSurface = sp.base == dp.base;
  static thread_local std::vector<uint32_t> run;
  run.resize(static_cast<size_t>(x1 - x0));
  int32_t a[kMeshMaxCells + 1], b[kMeshMaxCells + 1];
  for (int64_t y = y0; y < y1; ++y) {
    // Node positions of this row: n sixteenths of the way to the next node row.
    const int64_t j = (y - T) / kMeshCell, r = (y - T) % kMeshCell;
    for (int64_t k = 0; k <= cellsX; ++k) {
      int32_t ax, ay, bx, by;
      node(k, j, &ax, &ay);
      node(k, j + 1, &bx, &by);
      a[k] = Between(ax, bx, r);
      b[k] = Between(ay, by, r);
    }
    uint32_t* drow = dp.Row(y);
    int64_t start = -1, n = 0;
    auto flush = [&] {
      if (n > 0) row(drow + start, run.data(), static_cast<int>(n), st);
      n = 0;
      start = -1;
    };
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t k = (x - L) / kMeshCell, i = (x - L) % kMeshCell;
      const int64_t u = Between(a[k], a[k + 1], i), v = Between(b[k], b[k + 1], i);
      if (u < ul || u >= ur || v < vt || v >= vb) {
        flush();  // a hole: the destination shows through
        continue;
      }
      const uint32_t s = sp.Row(v)[u];
      if (sameSurface) {
        // Reading the surface being written: one pixel at a time, in order.
        if (!(st.keyed && s == st.key)) drow[x] = BltPixel(s, drow[x], st);
        continue;
      }
      if (start < 0) start = x;
      run[static_cast<size_t>(n++)] = s;
    }
    flush();
  }
  return 1;
}
