// The mosaic effect.
#include "graphics/kernels/mosaic.h"

#include <algorithm>
#include <vector>

#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "script/random.h"

namespace {

// Cells in a grid that is walked whole: far more than any page holds.
constexpr int64_t kMosaicMaxCells = int64_t{1} << 22;

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

struct Bounds {
  int64_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};

Bounds Cut(Bounds a, const Bounds& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The sample positions start, start + step, ... below start + length, each
// clamped into [lo, hi), as runs of one value: the positions before the
// range all land on lo and those after it on hi - 1, so a huge window costs
// no more than the range it covers.
struct Run {
  int64_t value, count;
};
void SampleRuns(int64_t start, int64_t length, int64_t step, int64_t lo, int64_t hi, std::vector<Run>* out) {
  out->clear();
  if (length <= 0 || hi <= lo) return;
  const int64_t total = (length - 1) / step + 1;
  const int64_t below = std::clamp<int64_t>(CeilDiv(lo - start, step), 0, total);
  const int64_t above = std::clamp<int64_t>(CeilDiv(hi - start, step), below, total);
  if (below > 0) out->push_back({lo, below});
  for (int64_t k = below; k < above; ++k) out->push_back({start + k * step, 1});
  if (total > above) out->push_back({hi - 1, total - above});
}

}  // namespace

int32_t BltFxMosaic(int32_t dst, DXGLRect*, const DXGLRect* dstClip, const int32_t*, int32_t src, const DXGLRect*,
                    const DXGLRect*, const int32_t*, int32_t prm0, int32_t, int32_t, const int32_t* prm,
                    const int32_t*, int32_t, uint32_t colourKey) {
  const ChrRec* chr = BltCurChr;
  if (!chr || !prm) return 0;
  BltPixels dp, sampled;
  if (!BltLockPixels(prm0, &sampled) || !BltLockPixels(dst, &dp)) return 0;
  BltPixels gate;
  const bool gated = BltLockPixels(src, &gate);

  const int64_t cw = prm[2], ch = prm[3];
  const int64_t winW = prm[8], winH = prm[9], stepX = prm[10], stepY = prm[11];
  if (cw < 1 || ch < 1 || winW < 1 || winH < 1 || stepX < 1 || stepY < 1) return 1;
  const int64_t h = cw / 2, v = ch / 2;
  const int64_t X = chr->x, Y = chr->y, Sx = chr->srcX, Sy = chr->srcY, W = chr->srcW, Hs = chr->srcH;
  const int32_t outside = prm[4];
  const uint32_t unwanted = static_cast<uint32_t>(prm[5]);

  // Phase: where the cell centres lie relative to the layer's corner.
  auto phase = [](int64_t p, int64_t size, int64_t half) {
    const int64_t r = (p - half) % size;
    return r > 0 ? r - half : r + half;
  };
  const int64_t ox = phase(prm[0], cw, h), oy = phase(prm[1], ch, v);
  const int64_t lastI = (W - ox + h + cw - 1) / cw, lastJ = (Hs - oy + v + ch - 1) / ch;

  const Bounds surface = {0, 0, dp.width, dp.height};
  const Bounds clip = dstClip ? Cut({dstClip->left, dstClip->top, dstClip->right, dstClip->bottom}, surface) : surface;
  if (clip.Empty()) return 1;
  // Cell (i, j) covers [cellX + i cw, + cw) x [cellY + j ch, + ch) of the
  // destination. Every cell is visited, those outside the clip too: each
  // drawn cell takes a number from the shared generator, and the scripts'
  // later random numbers depend on how many were taken. Only a grid too
  // large for any picture is walked inside the clip alone, so that no source
  // rectangle can make one draw take seconds.
  const int64_t cellX = X + ox - h, cellY = Y + oy - v;
  int64_t i0 = 0, i1 = lastI, j0 = 0, j1 = lastJ;
  if ((lastI + 1) * (lastJ + 1) > kMosaicMaxCells) {
    i0 = std::max<int64_t>(0, FloorDiv(clip.left - cellX - cw, cw) + 1);
    i1 = std::min<int64_t>(lastI, CeilDiv(clip.right - cellX, cw) - 1);
    j0 = std::max<int64_t>(0, FloorDiv(clip.top - cellY - ch, ch) + 1);
    j1 = std::min<int64_t>(lastJ, CeilDiv(clip.bottom - cellY, ch) - 1);
  }

  const bool fromDst = prm0 == dst;
  const Bounds sampledBounds = {0, 0, sampled.width, sampled.height};
  const Bounds clamp = fromDst ? clip : Cut({Sx, Sy, Sx + W, Sy + Hs}, sampledBounds);
  // The corner of a cell's sample window from its centre (source coordinates).
  const int64_t cornerDx = (fromDst ? X - Sx : 0) + prm[6], cornerDy = (fromDst ? Y - Sy : 0) + prm[7];

  uint32_t samples[kMosaicMaxSamples];
  std::vector<Run> rows, cols;
  for (int64_t j = j0; j <= j1; ++j) {
    const int64_t cy = Sy + oy + j * ch;
    SampleRuns(cy + cornerDy, winH, stepY, clamp.top, clamp.bottom, &rows);
    for (int64_t i = i0; i <= i1; ++i) {
      const int64_t cx = Sx + ox + i * cw;
      const bool inside = cx >= Sx && cx < Sx + W && cy >= Sy && cy < Sy + Hs;
      bool drawn;
      if (!gated || (!inside && outside > 0)) {
        drawn = true;
      } else if (!inside && outside == 0) {
        drawn = false;
      } else {
        // A centre off the gate surface has nothing to show.
        drawn = cx >= 0 && cx < gate.width && cy >= 0 && cy < gate.height && gate.Row(cy)[cx] != colourKey;
      }
      if (!drawn) continue;

      SampleRuns(cx + cornerDx, winW, stepX, clamp.left, clamp.right, &cols);
      int count = 0;
      for (const Run& row : rows) {
        const uint32_t* line = sampled.Row(row.value);
        for (int64_t rep = 0; rep < row.count && count < kMosaicMaxSamples; ++rep) {
          const int before = count;
          for (const Run& col : cols) {
            const uint32_t p = line[col.value];
            if (p == unwanted) continue;
            for (int64_t k = 0; k < col.count && count < kMosaicMaxSamples; ++k) samples[count++] = p;
            if (count == kMosaicMaxSamples) break;
          }
          if (count == before) break;  // a row that gives nothing gives nothing again
        }
        if (count == kMosaicMaxSamples) break;
      }
      if (count == 0) continue;
      const uint32_t pick = samples[RndNext(static_cast<uint32_t>(count))];
      const Bounds cell = Cut({cellX + i * cw, cellY + j * ch, cellX + (i + 1) * cw, cellY + (j + 1) * ch}, clip);
      if (cell.Empty()) continue;  // off the clip: the number is taken, nothing is written
      for (int64_t y = cell.top; y < cell.bottom; ++y) std::fill(dp.Row(y) + cell.left, dp.Row(y) + cell.right, pick);
    }
  }
  return 1;
}
