/*
 * Shrinks a surface to a small B, G, R picture, lays stamp pictures over it and draws it back, and
 * runs tone curves and box blurs over whole surfaces. Each operation gets its surfaces through
 * Pixels, which locks them and rejects those it cannot use. Blurring takes two steps:
 * BlurTableBuild turns the picture into running sums in a second surface, then BlurBox or
 * BlurDepthRun overwrites the picture from those sums. The script handlers read their arguments
 * first and act only when VMSeekGuard returns zero. ThumbWork, ThumbStamps and ThumbSrc keep their
 * contents between commands.
 */
#include "graphics/thumbnail.h"

#include <cstdlib>
#include <cstring>

#include "graphics/loader.h"
#include "graphics/surface.h"
#include "saves/save_slots.h"
#include "saves/snapshot.h"
#include "script/command_table.h"
#include "script/interpreter.h"

uint8_t ThumbWork[kThumbBytes];
int32_t ThumbSrc = kSurfPage;
ThumbStamp ThumbStamps[kThumbStampCount];

namespace {

constexpr int kReduceWidth = 800;
constexpr int kReduceHeight = 600;
// Longest box side the reciprocal table covers, equal to a radius of 511: 2 * 511 + 1 = 1023.
constexpr int kRcpSide = 1023;

// The slot's surface with its pixels, or null.
DXGLSurf* Pixels(int slot) {
  if (slot < 0) return nullptr;
  DXGLSurf* s = DXGLgetSurf(DXGLmapPage(slot));
  if (!s) return nullptr;
  // The code using these surfaces touches three bytes per pixel, so narrower formats are refused.
  if (!DXGLlockSurfRec(s, 1) || !s->pixels || s->bytesPerPixel < 3) return nullptr;
  return s;
}

// Sample positions along one axis: step total / n with the remainder spread by an error term.
void Steps(int32_t* out, int32_t n, int32_t total) {
  // Needs n of at least 1. For n = 240 and total = 800 the step is 3 with remainder 80, and err
  // starts at 120, giving positions 0, 3, 7, 10. The last position stays below total, as the n
  // steps add up to exactly total.
  const int32_t q = total / n, rem = total % n;
  int32_t pos = 0, err = n / 2;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = pos;
    pos += q;
    err += rem;
    if (err >= n) {
      err -= n;
      ++pos;
    }
  }
}

void LayStamp(uint8_t* thumb, int slot, int32_t w, int32_t h, const ThumbStamp& stamp) {
  if ((stamp.mode != 1 && stamp.mode != 2) || !stamp.name[0]) return;
  const int phys = DXGLmapPage(slot);
  // The stamp is loaded into the very slot the thumbnail came from, so its surface is set aside
  // and the entry emptied first. Each path after this point must reach the final line that puts it
  // back.
  DXGLSurf* aside = DXGLSurfTable[phys];
  DXGLSurfTable[phys] = nullptr;
  // Keeps the temporary load and release out of the operation log. The earlier value is restored
  // rather than 0, so a suspension begun by a caller stays in force.
  const int32_t suspend = SnapLogSuspend;
  SnapLogSuspend = 1;
  const int loaded = DXGLloadSurf(phys, stamp.name, 0, 256);
  SnapLogSuspend = suspend;
  DXGLSurf* s = loaded ? Pixels(phys) : nullptr;
  if (s) {
    // A stamp smaller than the thumbnail covers only what it has.
    const int32_t cw = s->width < w ? s->width : w, ch = s->height < h ? s->height : h;
    for (int32_t r = 0; r < ch; ++r) {
      const uint8_t* in = s->pixels + int64_t(r) * s->pitch;
      uint8_t* out = thumb + (int64_t(r) * w) * 3;
      for (int32_t c = 0; c < cw; ++c, in += s->bytesPerPixel, out += 3)
        for (int k = 0; k < 3; ++k) {
          // Mode 1 replaces the thumbnail's byte, mode 2 adds to it and stops at 255: 200 + 100
          // gives 255.
          const int v = stamp.mode == 1 ? in[k] : out[k] + in[k];
          out[k] = uint8_t(v > 255 ? 255 : v);
        }
    }
  }
  // The stamp's surface must be released before the entry is overwritten, or it would be lost.
  // Testing the entry rather than the load result also covers a failed load that left a surface
  // behind.
  if (DXGLSurfTable[phys]) {
    SnapLogSuspend = 1;
    DXGLreleaseSurf(phys);
    SnapLogSuspend = suspend;
  }
  DXGLSurfTable[phys] = aside;
}

// In 64 bits: the values are meant to lie in 0-255, but scripts may pass any.
int32_t Curve(int32_t x, const int32_t* g) {
  // Two straight lines meet at the knee k: y0 at 0, yk at k, y255 at 255. With {128, 0, 105, 255},
  // 64 gives 52 and 192 gives 105 + 150 * 64 / 127 = 180. For x up to 255, a knee of 255 or more
  // takes the first line, so 255 - k is never 0 in the second.
  const int64_t k = g[0], y0 = g[1], yk = g[2], y255 = g[3];
  if (k >= 1 && x <= k) return int32_t(y0 + ((yk - y0) * x) / k);
  return int32_t(yk + ((y255 - yk) * (x - k)) / (255 - k));
}

// Keeps the low byte of each value, the first one lowest: {128, 0, 105, 255} becomes 0xFF690080.
uint32_t Pack(const int32_t* g) {
  return uint32_t(g[0] & 0xFF) | uint32_t(g[1] & 0xFF) << 8 | uint32_t(g[2] & 0xFF) << 16 |
         uint32_t(g[3] & 0xFF) << 24;
}

// Reciprocals of box areas, built on first use.
uint32_t* RcpTable() {
  // Entry (a - 1, b - 1) is 2^24 / (a * b) rounded down, so a multiplication and a shift replace a
  // division per channel. The table takes about 4 MB and is never freed; null means the allocation
  // failed.
  static uint32_t* table = nullptr;
  if (!table) {
    table = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * kRcpSide * kRcpSide));
    if (!table) return nullptr;
    for (uint32_t a = 1; a <= kRcpSide; ++a)
      for (uint32_t b = 1; b <= kRcpSide; ++b) table[(a - 1) * kRcpSide + (b - 1)] = 16777216u / (a * b);
  }
  return table;
}

bool TableFits(const DXGLSurf* t, const DXGLSurf* p) {
  // Each sum entry is four 32-bit words, one per channel, and there is one entry more than pixels
  // in each direction. An 800 x 600 picture therefore needs a table surface of at least 3204 x
  // 601.
  return int64_t(t->width) >= 4 * int64_t(p->width) + 4 && t->height >= p->height + 1 && t->bytesPerPixel == 4;
}

uint32_t* TableRow(DXGLSurf* t, int32_t y) { return reinterpret_cast<uint32_t*>(t->pixels + int64_t(y) * t->pitch); }

// Box blur of row y's pixels with radius R (per pixel through radiusOf when given).
template <typename RadiusOf>
void BlurRows(DXGLSurf* p, DXGLSurf* t, const uint32_t* rcp, RadiusOf radiusOf) {
  // Writing in place works because the colours come from the table, not from neighbours already
  // blurred.
  const int32_t w = p->width, h = p->height;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = p->pixels + int64_t(y) * p->pitch;
    for (int32_t x = 0; x < w; ++x, out += 4) {
      int32_t rx = 0, ry = 0;
      radiusOf(x, y, &rx, &ry);
      // The box is half-open and cut at the picture's edges, and the divisor follows the cut size,
      // so borders do not darken. At x = 0 with rx = 2 it covers columns 0 to 2, three instead of
      // five.
      const int32_t x0 = x - rx > 0 ? x - rx : 0, x1 = x + rx + 1 < w ? x + rx + 1 : w;
      const int32_t y0 = y - ry > 0 ? y - ry : 0, y1 = y + ry + 1 < h ? y + ry + 1 : h;
      const uint32_t* a = TableRow(t, y0);
      const uint32_t* b = TableRow(t, y1);
      const uint32_t r = rcp[(x1 - x0 - 1) * kRcpSide + (y1 - y0 - 1)];
      for (int k = 0; k < 4; ++k) {
        // The sum of a box comes from its four corners. Table entries may wrap past 32 bits, but
        // the difference is still exact, as a box of at most 1023 x 1023 bytes sums to less than
        // 2^32.
        const uint32_t sum = b[4 * x1 + k] - b[4 * x0 + k] - a[4 * x1 + k] + a[4 * x0 + k];
        // For a 3 x 3 box the reciprocal is 1864135; a sum of 1805 times that, shifted by 24,
        // gives 200.
        out[k] = uint8_t((uint64_t(sum) * r) >> 24);
      }
    }
  }
}

// Radii past the reciprocal table are held at its edge; negative ones count as 0.
int32_t ClampRadius(int32_t r) { return r < 0 ? 0 : r > (kRcpSide - 1) / 2 ? (kRcpSide - 1) / 2 : r; }

}  // namespace

int ThumbReduce(uint8_t* thumb, int slot, int32_t w, int32_t h, int32_t sx, int32_t sy,
                const ThumbStamp* stamps) {
  if (!thumb || w < 1 || w >= kReduceWidth || h < 1 || h >= kReduceHeight || sx < 1 || sy < 1 || slot < 0) return 0;
  // Also keeps the sample counts within the cols and rows arrays below, and leaves Steps no more
  // samples than source pixels.
  if (int64_t(w) * sx > kReduceWidth || int64_t(h) * sy > kReduceHeight) return 0;
  DXGLSurf* s = Pixels(slot);
  if (!s) return 0;
  // ScrSnap's 120 x 90 with 2 x 2 samples takes 240 x 180 positions spread over the 800 x 600
  // area, four to each thumbnail pixel.
  const int32_t W = w * sx, H = h * sy;
  int32_t cols[kReduceWidth], rows[kReduceHeight];
  Steps(cols, W, kReduceWidth);
  Steps(rows, H, kReduceHeight);
  const int32_t n = sx * sy;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      uint32_t sum[3] = {};
      for (int32_t j = 0; j < sy; ++j) {
        const int32_t y = rows[r * sy + j];
        for (int32_t i = 0; i < sx; ++i) {
          const int32_t x = cols[c * sx + i];
          // A source smaller than the area reads black beyond its edges.
          if (x >= s->width || y >= s->height) continue;
          const uint8_t* px = s->pixels + int64_t(y) * s->pitch + int64_t(x) * s->bytesPerPixel;
          for (int k = 0; k < 3; ++k) sum[k] += px[k];
        }
      }
      uint8_t* out = thumb + (int64_t(r) * w + c) * 3;
      // Divides by the full sample count even when some fell outside the source, which is how
      // those count as black.
      for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / uint32_t(n));
    }
  // Laid in index order, so later stamps cover or add to earlier ones. The source pixels are no
  // longer needed here, which matters because LayStamp swaps the surface in the slot.
  if (stamps)
    for (int i = 0; i < kThumbStampCount; ++i) LayStamp(thumb, slot, w, h, stamps[i]);
  return 1;
}

int ThumbBlitScaled(int slot, int32_t x, int32_t y, const uint8_t* thumb, int32_t tw, int32_t th, int32_t w,
                    int32_t h) {
  if (!thumb) return 0;
  DXGLSurf* s = Pixels(slot);
  if (!s) return 1;
  for (int32_t r = 0; r < h; ++r) {
    const int64_t dy = int64_t(y) + r;
    if (dy < 0 || dy >= s->height) continue;
    for (int32_t c = 0; c < w; ++c) {
      const int64_t dx = int64_t(x) + c;
      if (dx < 0 || dx >= s->width) continue;
      // Takes the nearest thumbnail pixel, rounding down: at w = 240 and tw = 120, column 5 reads
      // column 2. The source position follows c, not dx, so a thumbnail partly off the surface is
      // cropped rather than squeezed. A w or h of 0 or less runs no loop and so never divides.
      const int64_t tc = int64_t(c) * tw / w, tr = int64_t(r) * th / h;
      const uint8_t* in = thumb + (tr * tw + tc) * 3;
      uint8_t* out = s->pixels + dy * s->pitch + dx * s->bytesPerPixel;
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
  }
  return 1;
}

int ThumbBlit(int slot, int32_t x, int32_t y, const uint8_t* thumb, int32_t w, int32_t h) {
  return ThumbBlitScaled(slot, x, y, thumb, w, h, w, h);
}

int ColFilterCore(int dst, int src, int32_t strength, int32_t mode, const int32_t* values) {
  DXGLSurf* d = Pixels(dst);
  DXGLSurf* s = Pixels(src);
  if (!d || !s) return 0;
  const int32_t w = d->width < s->width ? d->width : s->width;
  const int32_t h = d->height < s->height ? d->height : s->height;
  const int32_t st = strength;
  if (mode == 0 || mode == 1) {
    // Each channel's 256 results once, then a table lookup per pixel.
    uint8_t map[3][256];
    for (int g = 0; g < 3; ++g)
      for (int32_t x = 0; x < 256; ++x) map[g][x] = uint8_t(((255 - int64_t(st)) * x + int64_t(Curve(x, values + 4 * g)) * st) / 255);
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* in = s->pixels + int64_t(r) * s->pitch;
      uint8_t* out = d->pixels + int64_t(r) * d->pitch;
      for (int32_t c = 0; c < w; ++c, in += s->bytesPerPixel, out += d->bytesPerPixel) {
        if (mode == 0) {
          const uint8_t b = in[0], g = in[1], rr = in[2];
          out[0] = map[0][b], out[1] = map[1][g], out[2] = map[2][rr];
        } else {
          const int32_t grey = (in[0] + in[1] + in[2]) / 3;
          // The groups run from byte 2 down to byte 0 here, the reverse of mode 0. With kSepia at
          // full strength a grey of 128 becomes 90, 105, 128 in B, G, R order.
          out[2] = map[0][grey], out[1] = map[1][grey], out[0] = map[2][grey];
        }
      }
    }
  }
  // Only a filter applied to a surface in place is logged, and only while logging is not
  // suspended. Mode and strength share one word: mode 1 at strength 200 is stored as 456.
  if (!SnapLogSuspend && DXGLmapPage(dst) == DXGLmapPage(src)) {
    const int entry = SnapSurfIndex(dst);
    // A log already holding its four operations keeps them; the filter is not replayed.
    if (entry >= 0 && SnapSurfOpCount[entry] < kSnapSurfOps) {
      const int k = SnapSurfOpCount[entry]++;
      SnapSurfFileId[entry][k] = 0xFFFFFFFFu;
      SnapSurfOps[entry][k] = SnapSurfOp{{0, 0, uint32_t(mode) * 256u + uint32_t(st), Pack(values), Pack(values + 4),
                                          Pack(values + 8)}};
    }
  }
  return 1;
}

int BlurTableBuild(int table, int picture) {
  // The sums would overwrite the pixels they are made from if both numbers led to the same
  // surface.
  if (DXGLmapPage(table) == DXGLmapPage(picture)) return 0;
  DXGLSurf* t = Pixels(table);
  DXGLSurf* p = Pixels(picture);
  if (!t || !p || p->bytesPerPixel != 4 || !TableFits(t, p)) return 0;
  const int32_t w = p->width, h = p->height;
  // Row 0 and the first entry of each row stay zero, so boxes touching the top or left edge need
  // no special case.
  std::memset(TableRow(t, 0), 0, size_t(4) * (size_t(w) + 1) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* px = p->pixels + int64_t(y) * p->pitch;
    const uint32_t* above = TableRow(t, y);
    uint32_t* row = TableRow(t, y + 1);
    for (int k = 0; k < 4; ++k) row[k] = 0;
    // Each entry is the sum of the pixels above and to the left of it: left entry + upper entry -
    // the overlap counted twice + this pixel. For one channel with pixels 1 2 / 3 4 the last entry
    // is 4 + 3 - 1 + 4 = 10.
    for (int32_t x = 0; x < w; ++x, px += 4)
      for (int k = 0; k < 4; ++k)
        row[4 * (x + 1) + k] = row[4 * x + k] + above[4 * (x + 1) + k] - above[4 * x + k] + px[k];
  }
  return 1;
}

int BlurBox(int picture, int table, int32_t rx, int32_t ry) {
  if (DXGLmapPage(table) == DXGLmapPage(picture)) return 0;
  DXGLSurf* t = Pixels(table);
  DXGLSurf* p = Pixels(picture);
  const uint32_t* rcp = RcpTable();
  if (!t || !p || !rcp || p->bytesPerPixel != 4 || !TableFits(t, p)) return 0;
  // The table must already hold the sums of this picture, since only its size is checked. Another
  // blur without a rebuild starts from the old sums, not from the blurred result.
  rx = ClampRadius(rx), ry = ClampRadius(ry);
  BlurRows(p, t, rcp, [rx, ry](int32_t, int32_t, int32_t* ox, int32_t* oy) { *ox = rx, *oy = ry; });
  return 1;
}

int BlurDepthRun(int picture, int table, const BlurDepth& d) {
  // The map is read while the picture is being overwritten, so they must be different surfaces
  // too.
  if (DXGLmapPage(table) == DXGLmapPage(picture) || DXGLmapPage(d.map) == DXGLmapPage(picture)) return 0;
  DXGLSurf* t = Pixels(table);
  DXGLSurf* p = Pixels(picture);
  DXGLSurf* m = Pixels(d.map);
  const uint32_t* rcp = RcpTable();
  if (!t || !p || !m || !rcp || p->bytesPerPixel != 4 || !TableFits(t, p)) return 0;
  BlurRows(p, t, rcp, [&](int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
    const int64_t mx = int64_t(d.mx) + x, my = int64_t(d.my) + y;
    // Outside the map counts as value 0.
    const int32_t v = (mx >= 0 && my >= 0 && mx < m->width && my < m->height)
                          ? m->pixels[my * m->pitch + mx * m->bytesPerPixel]
                          : 0;
    // The radius is r0 from c - dn up to c + df and moves to r1 across ln below and lf above. With
    // c = 100, dn = df = 10, ln = lf = 20, r0 = 0 and r1 = 8, map values 80 and 120 both give 4,
    // and 60 gives 8.
    const int64_t c = d.c, dn = d.dn, ln = d.ln, df = d.df, lf = d.lf, r0 = d.r0, r1 = d.r1;
    int64_t r;
    // A zero ramp length would divide by zero: the ramp is then a step.
    if (v < c - dn - ln) r = r1;
    else if (v < c - dn) r = ln ? r0 + ((r1 - r0) * ((c - dn) - v)) / ln : r1;
    else if (v < c + df) r = r0;
    else if (v >= c + df + lf) r = r1;
    else r = lf ? r0 + ((v - df - c) * (r1 - r0)) / lf : r1;
    // Limited while still 64 bits wide, so the narrowing cannot wrap; ClampRadius then lowers it
    // to 511 at most.
    r = r < 0 ? 0 : r > kRcpSide ? kRcpSide : r;
    *ox = *oy = ClampRadius(int32_t(r));
  });
  return 1;
}

ArgCursor* ScrSnap(ArgCursor* c) {
  int32_t sub = -1;
  c = VMgetArgs(c, &sub);
  int32_t a = 0, b = 0, x = 0, y = 0, w = 0;
  char name[kThumbStampNameSize] = "";
  if (sub == 1) {
    c = VMgetArgs(c, &a);
    // A stamp number outside 0 to 3 stops the reading here, and the command then changes nothing.
    if (a >= 0 && a <= 3) c = VMgetArgs(c, &b, VMStrArg{name, sizeof name});
  } else {
    c = VMgetArgs(c, &a, &x, &y, &w, &b);
  }
  // Comes after the argument reads so that the returned cursor lies past them even when nothing is
  // carried out.
  if (VMSeekGuard()) return c;
  switch (sub) {
    case 0: ThumbSrc = a; break;
    case 1:
      if (a >= 0 && a <= 3) {
        ThumbStamps[a].mode = b;
        std::memcpy(ThumbStamps[a].name, name, sizeof name);
      }
      break;
    case 16:
      ThumbReduce(ThumbWork, a, kThumbWidth, kThumbHeight, 2, 2, ThumbStamps);
      std::memcpy(SaveSnapshot + kSnapThumbOffset, ThumbWork, kThumbBytes);
      break;
    case 17: ThumbReduce(SlotThumb, a, kThumbWidth, kThumbHeight, 2, 2, ThumbStamps); break;
    case 32: ThumbBlit(a, x, y, ThumbWork, kThumbWidth, kThumbHeight); break;
    case 33: ThumbBlit(a, x, y, SlotThumb, kThumbWidth, kThumbHeight); break;
    case 34: ThumbBlitScaled(a, x, y, SlotThumb, kThumbWidth, kThumbHeight, w, b); break;
    default: break;
  }
  return c;
}

ArgCursor* ColFilter(ArgCursor* c) {
  int32_t dst = 0, src = 0, strength = 0, mode = 0;
  int32_t q[12] = {};
  c = VMgetArgs(c, &dst, &src, &strength, &mode);
  c = VMgetInts(c, q);
  if (VMSeekGuard()) return c;
  static constexpr int32_t kGrey[12] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
  static constexpr int32_t kSepia[12] = {255, 0, 255, 255, 128, 0, 105, 255, 128, 0, 90, 255};
  // kGrey's curves return their input, so mode 1 gives plain grey. Mode 17 is mode 1 with kSepia;
  // other modes keep their low four bits and use the script's curves, so 33 is mode 1 with q.
  if (mode == 1) ColFilterCore(dst, src, strength, 1, kGrey);
  else if (mode == 17) ColFilterCore(dst, src, strength, 1, kSepia);
  else ColFilterCore(dst, src, strength, mode & 15, q);
  return c;
}

ArgCursor* BlurFilter(ArgCursor* c) {
  int32_t sub = 0;
  c = VMgetArgs(c, &sub);
  int32_t a = 0, b = 0;
  c = VMgetArgs(c, &a, &b);
  // In sub 3 the first value is the map's slot, and -1 is one Pixels refuses. In sub 2 the same
  // place is the horizontal radius, so it starts at 0.
  int32_t rest[10] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (sub == 2) rest[0] = 0;
  c = VMgetInts(c, rest);
  if (VMSeekGuard()) return c;
  // Sub 1 takes the table before the picture; subs 2 and 3 take the picture first.
  if (sub == 1) BlurTableBuild(a, b);
  else if (sub == 2) BlurBox(a, b, rest[0], rest[1]);
  else if (sub == 3)
    BlurDepthRun(a, b, BlurDepth{rest[0], rest[1], rest[2], rest[3], rest[4], rest[5], rest[6], rest[7], rest[8], rest[9]});
  return c;
}

void ThumbBindCommands() {
  CmdBindRun("ScrSnap", ScrSnap);
  CmdBindRun("ColFilter", ColFilter);
  CmdBindRun("BlurFilter", BlurFilter);
}

void ThumbReset() {
  std::memset(ThumbWork, 0, sizeof ThumbWork);
  // Zero is mode 0 with an empty name, so all stamps are off.
  std::memset(ThumbStamps, 0, sizeof ThumbStamps);
  ThumbSrc = kSurfPage;
}
