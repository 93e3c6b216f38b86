// The scatter effect.
#include "graphics/kernels/scatter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "graphics/tables.h"

namespace {

struct ScatterCall {
  BltPixels src, dst, map;
  const uint8_t* entries;
  uint32_t index[3][256];      // each channel value's bits of the entry index, in place
  int64_t u0, u1, v0, v1;      // the source pixels visited, as offsets from S's corner
  int64_t sLeft, sTop, hLeft, hTop;
  int64_t cl, ct, cr, cb;      // targets inside [cl, cr) x [ct, cb)
};

inline uint32_t Quantise(uint32_t channel, int16_t offset, int shift) {
  // Summed in 16 bits (wrapping), then clamped to a byte.
  const int16_t sum = static_cast<int16_t>(static_cast<uint16_t>(channel + static_cast<uint16_t>(offset)));
  const uint32_t c = static_cast<uint32_t>(BltClamp8(sum));
  return shift >= 8 ? 0 : c >> shift;
}

// scale(x, w) of all four channels at once.
inline uint32_t ScaleLanes(uint32_t v, int w) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  const uint32_t f = static_cast<uint32_t>((w + 1) >> 1);
  return (((v & kLanes) * f >> 7) & kLanes) | ((((v >> 8) & kLanes) * f >> 7) & kLanes) << 8;
}

// One loop per draw state: colour key, ignore-alpha bit, blend mode, colour step.
template <bool kKeyed, bool kIgnoreAlpha, int kMode, bool kStep>
void ScatterLoop(const ScatterCall& k, const BltPixelState& st) {
  BltPixelState blend = st;
  blend.ignoreAlpha = false;  // every mode weighs the pixel
  blend.mode = kMode;
  const int levelPlus = st.level + 1;
  for (int64_t v = k.v0; v < k.v1; ++v) {
    const uint32_t* srow = k.src.Row(k.sTop + v) + k.sLeft;
    const uint32_t* mrow = k.map.Row(k.sTop + v) + k.sLeft;
    for (int64_t u = k.u0; u < k.u1; ++u) {
      const uint32_t m = mrow[u];
      const uint32_t q = k.index[0][m & 0xFF] | k.index[1][(m >> 8) & 0xFF] | k.index[2][(m >> 16) & 0xFF];
      const uint8_t* e = k.entries + static_cast<size_t>(q) * kPrmMapEntryBytes;
      const int weight = e[3];
      if (weight == 0) continue;
      int16_t dx, dy;
      std::memcpy(&dx, e + 4, 2);
      std::memcpy(&dy, e + 6, 2);
      const int64_t tx = k.hLeft + u + dx, ty = k.hTop + v + dy;
      if (tx < k.cl || tx >= k.cr || ty < k.ct || ty >= k.cb) continue;
      const uint32_t s = srow[u];
      if (kKeyed && s == st.key) continue;
      const uint32_t c = kStep ? BltColourStep(s, st) : s;
      int w;
      if (kIgnoreAlpha) {
        w = std::max(weight * levelPlus - 1, 0) >> 8;
      } else {
        const int w1 = std::max(static_cast<int>(c >> 24) * weight - 1, 0) >> 8;
        w = std::max(w1 * levelPlus - 1, 0) >> 8;
      }
      uint32_t* d = k.dst.Row(ty) + tx;
      if constexpr (kMode <= 1) {
        // scale(c, w) + scale(d, 255 - w) never passes 255: two channels per
        // multiply, in 16-bit halves of a word.
        *d = ScaleLanes(c, w) + ScaleLanes(*d, 255 - w);
      } else {
        *d = BltBlend(c, *d, w, blend);
      }
    }
  }
}

using ScatterFn = void (*)(const ScatterCall&, const BltPixelState&);

template <int kIndex>
constexpr ScatterFn LoopAt() {
  return ScatterLoop<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex >> 2) & 3, (kIndex & 16) != 0>;
}
template <int... kIs>
constexpr auto MakeLoops(std::integer_sequence<int, kIs...>) {
  return std::array<ScatterFn, sizeof...(kIs)>{LoopAt<kIs>()...};
}
constexpr auto kScatterLoops = MakeLoops(std::make_integer_sequence<int, 32>{});

}  // namespace

int32_t BltFxScatter(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t*, int32_t src,
                     const DXGLRect* srcRect, const DXGLRect*, const int32_t*, int32_t prm0, int32_t, int32_t,
                     const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !srcRect || !prm || !toneVec || !BltCurChr) return 0;
  ScatterCall k;
  if (!DXGLgetSurf(src) || !DXGLgetSurf(dst) || !DXGLgetSurf(prm0)) return 0;
  if (!BltLockPixels(src, &k.src) || !BltLockPixels(dst, &k.dst) || !BltLockPixels(prm0, &k.map)) return 0;

  // The parameter map must hold an entry for every index the bit counts make.
  const int32_t bitsB = prm[1], bitsG = prm[2], bitsR = prm[3];
  if (bitsB < 0 || bitsB > 8 || bitsG < 0 || bitsG > 8 || bitsR < 0 || bitsR > 8) return 1;
  const TblSlot* table = TblSlotGet(prm[0]);
  const uint64_t needed = uint64_t{kPrmMapEntryBytes} << (bitsB + bitsG + bitsR);
  if (!table || !table->block || table->byteSize < needed) return 1;
  k.entries = table->block;
  // The masks and shifts of the index, once per call, as a table per channel.
  const int bits[3] = {bitsB, bitsG, bitsR}, place[3] = {0, bitsB, bitsB + bitsG};
  for (int ch = 0; ch < 3; ++ch) {
    const int16_t offset = static_cast<int16_t>(prm[4 + ch]);
    for (uint32_t value = 0; value < 256; ++value)
      k.index[ch][value] = Quantise(value, offset, 8 - bits[ch]) << place[ch];
  }

  // The whole source rectangle is visited, as far as the source and the map
  // surface have pixels there; the home area keeps S's offsets, so nothing shifts.
  const DXGLRect s = *srcRect;
  k.sLeft = s.left;
  k.sTop = s.top;
  k.hLeft = dstRect->left;
  k.hTop = dstRect->top;
  const int64_t w = int64_t{s.right} - s.left, h = int64_t{s.bottom} - s.top;
  k.u0 = std::max<int64_t>(0, -k.sLeft);
  k.v0 = std::max<int64_t>(0, -k.sTop);
  k.u1 = std::min<int64_t>({w, k.src.width - k.sLeft, k.map.width - k.sLeft});
  k.v1 = std::min<int64_t>({h, k.src.height - k.sTop, k.map.height - k.sTop});
  if (k.u1 <= k.u0 || k.v1 <= k.v0) return 1;
  k.cl = 0;
  k.ct = 0;
  k.cr = k.dst.width;
  k.cb = k.dst.height;
  if (dstClip) {
    k.cl = std::max<int64_t>(k.cl, dstClip->left);
    k.ct = std::max<int64_t>(k.ct, dstClip->top);
    k.cr = std::min<int64_t>(k.cr, dstClip->right);
    k.cb = std::min<int64_t>(k.cb, dstClip->bottom);
  }
  if (k.cr <= k.cl || k.cb <= k.ct) return 1;

  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const int index = (st.keyed ? 1 : 0) | (st.ignoreAlpha ? 2 : 0) | (st.mode << 2) | (st.colourStep ? 16 : 0);
  kScatterLoops[index](k, st);
  return 1;
}
