// The lookup-table effect.
#include "graphics/kernels/lookup_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "graphics/tables.h"

namespace {

// The sum is taken in unsigned arithmetic so that extreme coordinates wrap; signed overflow would
// be undefined behaviour.
int32_t Plus(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) - static_cast<uint32_t>(c));
}

// The low 16 bits of a vector element, signed.
int Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Tables up to this many entries have their shares worked out once per call.
constexpr int64_t kLutCacheEntries = 65536;

}  // namespace

// Returns 1 when the draw is done or clipping leaves nothing to draw, and 0 when a rectangle,
// surface, factor or table is missing. The rectangles are settled first, so an empty draw returns
// 1 before a surface is locked or a parameter checked.
int32_t BltFxLut(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                 const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t /*prm0*/,
                 int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  DXGLRect s = *srcRect;
  DXGLRect d = {dstRect->left, dstRect->top, Plus(dstRect->left, s.right, s.left), Plus(dstRect->top, s.bottom, s.top)};
  // Each clip cuts one rectangle and moves the other by the same amount, so the two stay paired
  // pixel for pixel.
  if (srcClip && !DXGLclipRect(&d, &s, srcClip)) return 1;
  if (dstClip && !DXGLclipRect(&s, &d, dstClip)) return 1;
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return 1;
  BltPixels dp, sp;
  if (!BltLockPixels(dst, &dp) || !BltLockPixels(src, &sp)) return 0;
  // The factors and the table are preconditions of the effect.
  if (!prm || !srcVec || !dstVec || !toneVec) return 0;
  const TblSlot* table = TblSlotGet(prm[0]);
  if (!table || !table->block) return 0;
  // Never read past the block, whatever length the parameters claim.
  const int64_t n = std::min<int64_t>(prm[1], table->byteSize / 4);
  // A zero or negative count stops here, which keeps n - 1 a valid index for the clamp below.
  if (n < 1) return 0;
  const uint32_t mask = static_cast<uint32_t>(prm[2]);
  // Shifting a 32-bit value by 32 or more is undefined, so only the low five bits count: 33 acts
  // as 1.
  const uint32_t shift = static_cast<uint32_t>(prm[3]) & 31;
  const uint32_t offset = static_cast<uint32_t>(prm[4]);

  int a[4], b[4], t[4];
  for (int i = 0; i < 4; ++i) {
    // Factors are halved and rounded to 7 fraction bits: 256 becomes 128, and (channel * 128) >> 7
    // gives the channel back unchanged.
    a[i] = (Low16(srcVec[i]) + 1) >> 1;
    b[i] = (Low16(dstVec[i]) + 1) >> 1;
    t[i] = Low16(toneVec[i]);
  }

  // Only where both surfaces have pixels.
  const int64_t offX = int64_t{s.left} - d.left, offY = int64_t{s.top} - d.top;
  const int64_t w = std::min(int64_t{d.right} - d.left, int64_t{s.right} - s.left);
  const int64_t h = std::min(int64_t{d.bottom} - d.top, int64_t{s.bottom} - s.top);
  // Source x is destination x + offX, so -offX is where source column 0 lands. With s.left = -3
  // and d.left = 10, offX is -13 and drawing starts at x = 13.
  const int64_t x0 = std::max<int64_t>({d.left, 0, -offX});
  const int64_t x1 = std::min<int64_t>({int64_t{d.left} + w, dp.width, sp.width - offX});
  const int64_t y0 = std::max<int64_t>({d.top, 0, -offY});
  const int64_t y1 = std::min<int64_t>({int64_t{d.top} + h, dp.height, sp.height - offY});
  if (x1 <= x0 || y1 <= y0) return 1;

  const uint8_t* colours = table->block;
  // With mask 0xFF00, shift 8 and offset 0, pixel 0x00123456 picks entry 0x34 = 52. The sum is
  // read as signed, so field 3 with offset -10 gives -7 and is held at entry 0.
  auto indexOf = [&](uint32_t px) -> int64_t {
    // The masked field shifted down, plus the offset, cut to the table.
    const int32_t raw = static_cast<int32_t>(((px & mask) >> shift) + offset);
    return raw < 0 ? 0 : (raw >= n ? n - 1 : raw);
  };
  auto colourAt = [&](int64_t index) {
    uint32_t c;
    std::memcpy(&c, colours + 4 * index, 4);
    return c;
  };
  // The colour's share of each channel, tone included.
  auto share = [&](uint32_t c, int ch) { return ((static_cast<int>((c >> (8 * ch)) & 0xFF) * a[ch]) >> 7) + t[ch]; };

  // Larger tables are worked out pixel by pixel with the same arithmetic, which keeps the cached
  // arrays bounded.
  if (n > kLutCacheEntries) {
    for (int64_t y = y0; y < y1; ++y) {
      uint32_t* drow = dp.Row(y);
      const uint32_t* srow = sp.Row(y + offY) + offX;
      for (int64_t x = x0; x < x1; ++x) {
        const uint32_t c = colourAt(indexOf(srow[x]));
        // The key is compared with the looked-up colour, all 32 bits of it, and not with the
        // source pixel.
        if (c == colourKey) continue;
        const uint32_t dv = drow[x];
        uint32_t out = 0;
        for (int ch = 0; ch < 4; ++ch) {
          const int dc = static_cast<int>((dv >> (8 * ch)) & 0xFF);
          out |= static_cast<uint32_t>(BltClamp8(share(c, ch) + ((dc * b[ch]) >> 7))) << (8 * ch);
        }
        drow[x] = out;
      }
    }
    return 1;
  }

  // Tables of ordinary size: each entry's share worked out once per call,
  // and the destination's share per channel value.
  static thread_local std::vector<int32_t> shares;
  // The buffers keep their memory between calls, one set per thread; the loop below rewrites all n
  // entries, so nothing from an earlier table survives.
  static thread_local std::vector<uint32_t> finals;
  static thread_local std::vector<uint8_t> keyed;
  shares.resize(static_cast<size_t>(4 * n));
  finals.resize(static_cast<size_t>(n));
  keyed.resize(static_cast<size_t>(n));
  for (int64_t e = 0; e < n; ++e) {
    const uint32_t c = colourAt(e);
    keyed[e] = c == colourKey;
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      // Kept unclamped, because the clamp must follow the destination's part: -40 + 100 has to
      // give 60, not 100.
      shares[4 * e + ch] = share(c, ch);
      out |= static_cast<uint32_t>(BltClamp8(share(c, ch))) << (8 * ch);
    }
    finals[e] = out;
  }
  // When every destination factor is 0, the clamped share is already the finished pixel and the
  // destination need not be read.
  const bool noDestination = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
  int32_t dstShare[4][256];
  for (int ch = 0; ch < 4; ++ch)
    for (int v = 0; v < 256; ++v) dstShare[ch][v] = (v * b[ch]) >> 7;
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* drow = dp.Row(y);
    const uint32_t* srow = sp.Row(y + offY) + offX;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t e = indexOf(srow[x]);
      if (keyed[e]) continue;
      if (noDestination) {
        drow[x] = finals[e];
        continue;
      }
      const uint32_t dv = drow[x];
      // Four shares per entry, in byte order from the lowest channel up, matching the shifts that
      // follow.
      const int32_t* sh = &shares[4 * e];
      drow[x] = static_cast<uint32_t>(BltClamp8(sh[0] + dstShare[0][dv & 0xFF])) |
                static_cast<uint32_t>(BltClamp8(sh[1] + dstShare[1][(dv >> 8) & 0xFF])) << 8 |
                static_cast<uint32_t>(BltClamp8(sh[2] + dstShare[2][(dv >> 16) & 0xFF])) << 16 |
                static_cast<uint32_t>(BltClamp8(sh[3] + dstShare[3][dv >> 24])) << 24;
    }
  }
  return 1;
}
