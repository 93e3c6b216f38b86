// Where the plain, scaled and multi-draw kernels put pixels: sources whose
// pixels encode their own co-ordinates, clipped on both sides.
#include <cstring>
#include <random>
#include <vector>

#include "graphics/kernels/fill.h"
#include "graphics/kernels/halfsize.h"
#include "graphics/kernels/hblur.h"
#include "graphics/kernels/lookup_table.h"
#include "graphics/kernels/mask.h"
#include "graphics/kernels/mesh_warp.h"
#include "graphics/kernels/mosaic.h"
#include "graphics/kernels/number_glyph.h"
#include "graphics/kernels/raster_shift.h"
#include "graphics/kernels/rotate.h"
#include "graphics/kernels/scatter.h"
#include "graphics/kernels/strip.h"
#include "graphics/kernels/wave.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

using KernelGeometry = KernelTest;

TEST_F(KernelGeometry, TableHoldsTheKernels) {
  EXPECT_EQ(BltTablePtr, BltTable);
  for (int i = 0; i < kBltSlots; ++i) {
    // Slots with no kernel of their own must hold the plain copy, so any slot can be called. The
    // tests below replace this default for the slots that have one.
    BltKernel want = BltCopy;
    if (i >= 8 && i <= 15) want = BltScale;
    if (i == 16 + kBltEffectBase) want = BltFxMulti;
    // The fill, strip, wave, mask and rotation effects.
    if (i == 1 + kBltEffectBase) want = BltFxFill;
    if (i == 2 + kBltEffectBase) want = BltFxWave;
    if (i == 3 + kBltEffectBase) want = BltFxMask;
    if (i == 4 + kBltEffectBase) want = BltFxRotate;
    if (i == 7 + kBltEffectBase) want = BltFxStrip;
    if (i == 8 + kBltEffectBase) want = BltFxPolyline;
    if (i == 35 + kBltEffectBase) want = BltFxThreshold;
    if (i == 36 + kBltEffectBase) want = BltFxMaskAt;
    if (i == 18 + kBltEffectBase) want = BltFxHalf;
    if (i == 19 + kBltEffectBase) want = BltFxScatter;
    if (i == 20 + kBltEffectBase) want = BltFxLut;
    if (i == 21 + kBltEffectBase) want = BltFxMosaic;
    if (i == 22 + kBltEffectBase) want = BltFxGridWarp;
    if (i == 23 + kBltEffectBase) want = BltFxRaster;
    if (i == 24 + kBltEffectBase) want = BltFxBlur;
    if (i == 30 + kBltEffectBase) want = BltFxNumber;
    EXPECT_EQ(BltTable[i], want) << "slot " << i;
  }
  // Every x86-64 processor has MMX; the table is bound either way.
  EXPECT_EQ(CpuHasMMX(), 1);
  // Clearing the pointer shows that BltInit binds it again. The drawing helpers call through it,
  // so it must not stay null.
  BltTablePtr = nullptr;
  EXPECT_EQ(BltInit(), 1);
  EXPECT_EQ(BltTablePtr, BltTable);
  EXPECT_EQ(BltSimdInUse(), BltSimdBest());
}

// The result is a sign, a whole step, a 16-bit fraction and a 0. The sign is kept apart because
// the whole step can be 0, as for 32768 / 65536, while a carry still needs a direction. A count of
// 0 or less gives all zeros.
TEST_F(KernelGeometry, DdaStep) {
  struct Case {
    int32_t delta, n, sign, step, fraction;
  } cases[] = {
      {10, 3, 1, 3, 21846},        {-98304, 65536, -1, -1, 32768}, {32768, 65536, 1, 0, 32768},
      {131072, 65536, 1, 2, 0},    {5, 0, 0, 0, 0},                {0, 7, 0, 0, 0},
      {7, -2, 0, 0, 0},            {INT32_MIN, 65536, -1, -32768, 0},
  };
  for (const Case& c : cases) {
    // Filled with 9 so that an element the call leaves unwritten shows up.
    int32_t out[4] = {9, 9, 9, 9};
    BltDdaStep(out, c.delta, c.n);
    EXPECT_EQ(out[0], c.sign) << c.delta << "/" << c.n;
    EXPECT_EQ(out[1], c.step) << c.delta << "/" << c.n;
    EXPECT_EQ(out[2], c.fraction) << c.delta << "/" << c.n;
    EXPECT_EQ(out[3], 0);
  }
  // Three steps of the first case move by exactly 10.
  int32_t out[4];
  BltDdaStep(out, 10, 3);
  int pos = 0, acc = 0;
  // The fraction of 10 / 3 is rounded up to 21846, so the third sum is 65538 and carries: 3 + 3 +
  // 3 + 1 = 10. With 21845 it would stop at 65535, one short of the carry, and the walk would end
  // at 9.
  for (int i = 0; i < 3; ++i) {
    pos += out[1];
    acc += out[2];
    if (acc >= 65536) {
      pos += out[0];
      acc -= 65536;
    }
  }
  EXPECT_EQ(pos, 10);
}

// The copy takes its size from the source rectangle, so only left and top of the destination
// rectangle count here and the other two are left 0.
TEST_F(KernelGeometry, CopyClipsBothSides) {
  MakeCoords(1, 50, 40);
  Make(2, 30, 20, 0x11111111);
  BltUseDefaultState();
  const DXGLRect srcBound{0, 0, 50, 40}, dstBound{0, 0, 30, 20};
  // Source reaching 10 pixels left of its surface: drawing starts 10 further right.
  EXPECT_EQ(Draw(0, 2, {2, 3, 0, 0}, 1, {-10, 0, 5, 4}, &dstBound, &srcBound), 1);
  EXPECT_EQ(Px(2, 11, 3), 0x11111111u);
  // Source columns -10 to -1 would land on x 2 to 11, which stay as they were; column 0 lands on
  // 12 and column 4, the last, on 16.
  EXPECT_EQ(Px(2, 12, 3), Coord(0, 0));
  EXPECT_EQ(Px(2, 16, 6), Coord(4, 3));
  EXPECT_EQ(Px(2, 17, 6), 0x11111111u);
  // Destination cut on the left, top, right and bottom moves the source alike.
  EXPECT_EQ(Draw(0, 2, {-3, -2, 0, 0}, 1, {10, 10, 50, 40}, &dstBound, &srcBound), 1);
  EXPECT_EQ(Px(2, 0, 0), Coord(13, 12));
  // The last visible pixel is 32 columns and 21 rows from the draw's start at (-3, -2), hence
  // source (10 + 32, 10 + 21).
  EXPECT_EQ(Px(2, 29, 19), Coord(42, 31));
  // A smaller destination clip leaves the rest alone.
  Make(2, 30, 20, 0x11111111);
  const DXGLRect inner{5, 5, 8, 7};
  EXPECT_EQ(Draw(0, 2, {0, 0, 0, 0}, 1, {0, 0, 50, 40}, &inner, &srcBound), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      bool in = x >= 5 && x < 8 && y >= 5 && y < 7;
      EXPECT_EQ(Px(2, x, y), in ? Coord(x, y) : 0x11111111u) << x << "," << y;
    }
}

// A result of 1 covers draws with nothing to show, and 0 those that lack a surface or a draw
// state. Clipping is settled before the destination slot is looked up, so the same empty slot 5
// gives 1 when off the clip and 0 when visible.
TEST_F(KernelGeometry, CopyResults) {
  MakeCoords(1, 8, 8);
  BltUseDefaultState();
  const DXGLRect bound{0, 0, 8, 8};
  // Clipped away entirely: 1 even though the destination slot is empty.
  EXPECT_EQ(Draw(0, 5, {100, 100, 0, 0}, 1, {0, 0, 4, 4}, &bound, &bound), 1);
  // Visible but a slot is empty: 0.
  EXPECT_EQ(Draw(0, 5, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &bound, &bound), 0);
  EXPECT_EQ(Draw(0, 1, {0, 0, 0, 0}, 6, {0, 0, 4, 4}, &bound, nullptr), 0);
  // Empty source rectangle: 1.
  EXPECT_EQ(Draw(0, 1, {0, 0, 0, 0}, 1, {4, 4, 4, 9}, nullptr, nullptr), 1);
  // No draw state: nothing to draw with.
  BltCurChr = nullptr;
  EXPECT_EQ(Draw(0, 1, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, nullptr, nullptr), 0);
}

TEST_F(KernelGeometry, KeyedCopyKeepsDestination) {
  Make(1, 4, 1);
  Px(1, 0, 0) = 0x00FF00FF;
  Px(1, 1, 0) = 0xFFFF00FF;
  Px(1, 2, 0) = 0x12345678;
  Px(1, 3, 0) = 0x00FF00FF;
  Make(2, 4, 1, 0xAAAAAAAA);
  BltUseDefaultState();
  // The key is compared with all 32 bits: 0x00FF00FF is skipped, but 0xFFFF00FF has the same
  // colour under another top byte and is drawn.
  EXPECT_EQ(Draw(1, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 1}, nullptr, nullptr, 0xFF00FF), 1);
  EXPECT_EQ(Px(2, 0, 0), 0xAAAAAAAAu);
  EXPECT_EQ(Px(2, 1, 0), 0xFFFF00FFu);
  EXPECT_EQ(Px(2, 2, 0), 0x12345678u);
  EXPECT_EQ(Px(2, 3, 0), 0xAAAAAAAAu);
}

// Same-surface draws that overlap give what drawing one pixel after another gives.
TEST_F(KernelGeometry, SameSurfaceOverlapIsSequential) {
  struct Move {
    int sx, sy, dx, dy;
  } moves[] = {{0, 0, 1, 0}, {0, 0, 5, 0}, {3, 0, 0, 0}, {0, 0, 2, 1}, {2, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  for (int mode : {0, 2}) {
    for (const Move& m : moves) {
      MakeCoords(1, 40, 6);
      // A model of the surface, on which the draw is replayed one pixel at a time before the
      // kernel runs.
      std::vector<uint32_t> want(40 * 6);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x) want[y * 40 + x] = Px(1, x, y);
      TestChr chr;
      chr.Set(kChrBlendMode, mode);
      chr.Set(kChrLevel, 200);
      BltCurChr = chr.rec();
      // Draw bits 0x10003 and brightness 255 repeat what TestChr sets. The two must stay equal, or
      // the model and the kernel would draw with different settings.
      BltPixelState st = BltMakePixelState(0x10003, 255, 200, mode, nullptr, 0xFFFFFF);
      const int w = 30, h = 4;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Source and destination share one buffer, so a pixel already written is read back with
          // its new value. Moving right by 1, pixel 1 is drawn from pixel 0 and pixel 2 then from
          // the new pixel 1. A copy made as if through a temporary buffer would fail here.
          uint32_t& d = want[(m.dy + y) * 40 + m.dx + x];
          d = BltPixel(want[(m.sy + y) * 40 + m.sx + x], d, st);
        }
      // No move reaches an edge: the furthest ends at column 35 of 40 and row 5 of 6, so clipping
      // plays no part.
      EXPECT_EQ(Draw(0, 1, {m.dx, m.dy, 0, 0}, 1, {m.sx, m.sy, m.sx + w, m.sy + h}, nullptr, nullptr), 1);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
          ASSERT_EQ(Px(1, x, y), want[y * 40 + x]) << "mode " << mode << " move " << m.dx - m.sx << "," << m.dy - m.sy;
    }
  }
}

struct ScaleCase {
  const char* what;
  // Right and bottom are exclusive, also when mirrored: a source from 99 to -1 covers columns 99
  // down to 0.
  DXGLRect src, dst, clip;
};

// The source column the walk samples for destination column x, in closed form.
int64_t SampleAt(int32_t lo, int32_t hi, int32_t dlo, int32_t dhi, int64_t i) {
  // The step is a 16.16 ratio cut toward zero; the destination span must not be 0. From 100 to 137
  // columns it is 6553600 / 137 = 47836.
  int64_t ratio = (int64_t{hi} - lo) * 65536 / (int64_t{dhi} - dlo);
  int64_t mag = ratio < 0 ? -ratio : ratio;
  // The shift is made on the magnitude, so a mirrored walk rounds toward its start. Rows 9 to -1
  // over 15 rows step by 43690 / 65536, and i = 1 still gives row 9; shifting the negative product
  // would give 8.
  return lo + (ratio < 0 ? -1 : 1) * ((i * mag) >> 16);
}

TEST_F(KernelGeometry, ScaledWalks) {
  const ScaleCase cases[] = {
      {"2x on 100 columns", {0, 0, 100, 4}, {0, 0, 200, 4}, {0, 0, 300, 20}},
      {"half on 100 columns", {0, 0, 100, 4}, {0, 0, 50, 4}, {0, 0, 300, 20}},
      {"3 to 2", {0, 0, 3, 3}, {5, 5, 7, 7}, {0, 0, 300, 20}},
      {"mirror in x", {99, 0, -1, 4}, {10, 2, 110, 6}, {0, 0, 300, 20}},
      {"mirror in y, 1.5x", {0, 9, 20, -1}, {0, 0, 30, 15}, {0, 0, 300, 20}},
      {"cut on the left and top", {0, 0, 100, 10}, {-37, -5, 163, 15}, {0, 0, 300, 20}},
      {"cut by a clip inside", {0, 0, 100, 10}, {0, 0, 137, 14}, {20, 3, 90, 9}},
  };
  for (const ScaleCase& c : cases) {
    MakeCoords(1, 100, 10);
    Make(2, 300, 20, 0x11111111);
    BltUseDefaultState();
    // The kernel gets copies, because the expected pixels are worked out from c.src and c.dst
    // after the draw.
    DXGLRect s = c.src, d = c.dst;
    const int32_t tone[4] = {0, 0, 0, 0};
    EXPECT_EQ(BltScale(2, &d, &c.clip, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, nullptr, tone, 0, 0xFFFFFF),
              1)
        << c.what;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 300; ++x) {
        bool in = x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom && x >= c.clip.left &&
                  x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
        uint32_t want = 0x11111111;
        if (in) {
          // The index counts from the uncut left edge, not from the first visible pixel. With the
          // left at -37 and a 2x scale, x 0 has index 37 and shows source column 18.
          int64_t sx = SampleAt(c.src.left, c.src.right, c.dst.left, c.dst.right, x - c.dst.left);
          int64_t sy = SampleAt(c.src.top, c.src.bottom, c.dst.top, c.dst.bottom, y - c.dst.top);
          want = Coord(static_cast<int>(sx), static_cast<int>(sy));
        }
        ASSERT_EQ(Px(2, x, y), want) << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(KernelGeometry, ScaledEdgeCases) {
  MakeCoords(1, 100, 10);
  Make(2, 300, 20, 0);
  BltUseDefaultState();
  const DXGLRect clip{0, 0, 300, 20};
  // 2x: every source column twice.
  EXPECT_EQ(Draw(8, 2, {0, 0, 200, 1}, 1, {0, 0, 100, 1}, &clip, nullptr), 1);
  EXPECT_EQ(Px(2, 0, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 1, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 2, 0), Coord(1, 0));
  EXPECT_EQ(Px(2, 199, 0), Coord(99, 0));
  // Mirror: column 99 at the left, 0 at the right.
  EXPECT_EQ(Draw(8, 2, {0, 1, 100, 2}, 1, {99, 0, -1, 1}, &clip, nullptr), 1);
  // Left and right of the source are swapped, and the walk starts at the left value, 99.
  EXPECT_EQ(Px(2, 0, 1), Coord(99, 0));
  EXPECT_EQ(Px(2, 99, 1), Coord(0, 0));
  // A partly hidden layer shows the same column at the first visible pixel.
  const DXGLRect part{50, 0, 300, 20};
  EXPECT_EQ(Draw(8, 2, {0, 2, 137, 3}, 1, {0, 0, 100, 1}, &part, nullptr), 1);
  EXPECT_EQ(Px(2, 49, 2), 0u);
  // The step is 47836 and 50 x 47836 >> 16 is 36, the column an uncut draw has at x 50. A walk
  // restarted at the clip would show column 0.
  EXPECT_EQ(Px(2, 50, 2), Coord(static_cast<int>(50 * (100 * 65536 / 137) >> 16), 0));
  // A destination of width 0 draws nothing and returns 1; an empty slot gives 0.
  EXPECT_EQ(Draw(8, 2, {5, 5, 5, 9}, 1, {0, 0, 100, 1}, &clip, nullptr), 1);
  EXPECT_EQ(Draw(8, 2, {5, 5, 9, 9}, 7, {0, 0, 100, 1}, &clip, nullptr), 0);
  // A source rectangle reaching outside its surface reads only what is there.
  Make(2, 300, 20, 0x22222222);
  // 120 source columns over 40 pixels give a step of exactly 3. Pixels whose source column lies
  // outside the surface keep the destination.
  EXPECT_EQ(Draw(8, 2, {0, 0, 40, 1}, 1, {-10, 0, 110, 1}, &clip, nullptr), 1);
  EXPECT_EQ(Px(2, 3, 0), 0x22222222u);   // column -1 of the source
  EXPECT_EQ(Px(2, 4, 0), Coord(2, 0));   // 4 x 3 - 10
  EXPECT_EQ(Px(2, 36, 0), Coord(98, 0));
  EXPECT_EQ(Px(2, 37, 0), 0x22222222u);  // column 101
}

TEST_F(KernelGeometry, ScaledSameRowIsSequential) {
  MakeCoords(1, 64, 2);
  std::vector<uint32_t> row(64);
  for (int x = 0; x < 64; ++x) row[x] = Px(1, x, 0);
  TestChr chr;
  BltCurChr = chr.rec();
  const DXGLRect clip{0, 0, 64, 2};
  // 2x from column 0 onto columns 1..40 of the same row.
  EXPECT_EQ(Draw(8, 1, {1, 0, 41, 1}, 1, {0, 0, 20, 1}, &clip, nullptr), 1);
  // Each read falls on a column the walk has already overwritten, except the first two, which read
  // column 0. The whole run 1 to 40 therefore ends up holding column 0's pixel.
  for (int i = 0; i < 40; ++i) row[1 + i] = row[i / 2];
  for (int x = 0; x < 64; ++x) ASSERT_EQ(Px(1, x, 0), row[x]) << x;
}

// Entries of the multi-draw table: 11 floats each.
void PutEntry(std::vector<float>& t, int i, float flags, float x, float y, float sx, float sy) {
  float e[11] = {flags, x, y, 3.0f, 4.0f, sx, sy, 1.0f, 0, 0, 0};
  // The vector must already hold (i + 1) x 11 floats; nothing is appended.
  std::memcpy(&t[static_cast<size_t>(i) * 11], e, sizeof e);
}

TEST_F(KernelGeometry, MultiDraw) {
  MakeCoords(1, 8, 8);
  Make(2, 64, 64, 0);
  std::vector<float> entries(4 * 11);
  PutEntry(entries, 0, 0.0f, 10.7f, 5.0f, 1.0f, 1.0f);
  PutEntry(entries, 1, -1.0f, 30.0f, 30.0f, 1.0f, 1.0f);
  PutEntry(entries, 2, 0.0f, 40.0f, 20.0f, 2.0f, 2.0f);
  PutEntry(entries, 3, 0.0f, -10.7f, 0.0f, 1.0f, 1.0f);
  // The pool entry is a size in bytes, here 4 x 11 x 4 = 176, and a pointer into the vector. The
  // vector must not be resized while the entry is in use, and the entry is cleared at the end of
  // the test before the vector goes.
  GfxTablePool[3] = {static_cast<uint32_t>(entries.size() * 4), reinterpret_cast<uint8_t*>(entries.data())};
  TestChr chr;
  chr.Set(kChrSrcW, 4);
  chr.Set(kChrSrcH, 4);
  // An X the entries must override: the first one draws at 10, not at 123.
  chr.Set(kChrX, 123);
  chr.SetF(kChrScaleX, 1.0f);
  chr.SetF(kChrScaleY, 1.0f);
  // A snapshot to show that the draw leaves the character record as it found it.
  const TestChr before = chr;
  BltCurChr = chr.rec();
  // The parameters are the table, the first entry and the count, so this draws entries 0 to 2 and
  // leaves the fourth for a later call.
  const int32_t prm[18] = {3, 0, 3};
  const DXGLRect clip{0, 0, 64, 64}, srcClip{0, 0, 8, 8};
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, prm), 1);
  EXPECT_EQ(std::memcmp(&chr.chr, &before.chr, sizeof(ChrRec)), 0);
  EXPECT_EQ(Px(2, 9, 5), 0u);
  EXPECT_EQ(Px(2, 10, 5), Coord(0, 0));  // x 10.7 truncates to 10
  EXPECT_EQ(Px(2, 13, 8), Coord(3, 3));
  EXPECT_EQ(Px(2, 30, 30), 0u);           // the flagged entry is skipped
  EXPECT_EQ(Px(2, 40, 20), Coord(0, 0));  // scaled 2x
  // 4 x 4 pixels at 2x from (40, 20) end at (47, 27), which shows the last source pixel.
  EXPECT_EQ(Px(2, 47, 27), Coord(3, 3));
  EXPECT_EQ(Px(2, 48, 28), 0u);
  // x -10.7 truncates toward zero: left -10, nothing visible, 1 all the same.
  const int32_t last[18] = {3, 3, 1};
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, last), 1);
  // Entries past the table's end are not read; no count, no table, no state.
  const int32_t past[18] = {3, 2, 100};
  // Of the 100 entries asked for from entry 2 on, only 2 and 3 exist; the range is cut to the
  // table and the result is still 1.
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, past), 1);
  const int32_t none[18] = {3, 0, 0};
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, none), 1);
  const int32_t noTable[18] = {40, 0, 3};
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, noTable), 1);
  // A missing source surface gives 0, unlike a missing table or a count of 0.
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 9, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, prm), 0);
  BltCurChr = nullptr;
  EXPECT_EQ(Draw(47, 2, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, &srcClip, 0xFFFFFF, prm), 0);
  GfxTablePool[3] = {0, nullptr};
}

TEST_F(KernelGeometry, EffectWithoutKernelDrawsPlainly) {
  MakeCoords(1, 8, 8);
  Make(2, 8, 8, 0);
  BltUseDefaultState();
  const int32_t prm[18] = {1, 2, 3};
  // This slot has no kernel of its own and holds the plain copy, so the parameters must change
  // nothing.
  EXPECT_EQ(Draw(5 + kBltEffectBase, 2, {1, 1, 0, 0}, 1, {0, 0, 2, 2}, nullptr, nullptr, 0xFFFFFF, prm), 1);
  EXPECT_EQ(Px(2, 1, 1), Coord(0, 0));
  EXPECT_EQ(Px(2, 2, 2), Coord(1, 1));
}

}  // namespace

namespace {

// Random scaled draws, mirrored ones and ones reaching outside the source
// surface included, against the walk worked out pixel by pixel.
TEST_F(KernelGeometry, ScaledMatchesThePixelWalk) {
  // The fixed seed repeats the same draws in every run, so a reported iteration can be reproduced.
  std::mt19937 rng(31337);
  constexpr int kSrcW = 23, kSrcH = 17, kDstW = 41, kDstH = 29;
  MakeCoords(1, kSrcW, kSrcH);
  BltUseDefaultState();
  // Both ends are included, and hi must not be less than lo.
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  for (int iter = 0; iter < 4000; ++iter) {
    Make(2, kDstW, kDstH, 0x7777777);
    // Edges are picked independently, so right may be below left, which mirrors, or equal to it.
    // With equal edges the step is 0 and every pixel is expected to show the one column at left.
    DXGLRect s{pick(-8, kSrcW + 8), pick(-8, kSrcH + 8), pick(-8, kSrcW + 8), pick(-8, kSrcH + 8)};
    DXGLRect d{pick(-30, kDstW), pick(-30, kDstH), 0, 0};
    // At least one column wide, which also keeps SampleAt from dividing by 0.
    d.right = d.left + pick(1, 70);
    d.bottom = d.top + pick(1, 50);
    // Left can be as high as 20 and right as low as 10, so some clips are empty and nothing may be
    // drawn. Others reach past the destination surface, whose bounds then apply.
    DXGLRect clip{pick(-5, 20), pick(-5, 15), pick(10, kDstW + 5), pick(8, kDstH + 5)};
    const DXGLRect sCopy = s;
    ASSERT_EQ(Draw(8, 2, d, 1, s, &clip, nullptr), 1);
    for (int y = 0; y < kDstH; ++y)
      for (int x = 0; x < kDstW; ++x) {
        // The fill has its top bit clear, so it can never be taken for a Coord pixel.
        uint32_t want = 0x7777777;
        if (x >= d.left && x < d.right && y >= d.top && y < d.bottom && x >= clip.left && x < clip.right &&
            y >= clip.top && y < clip.bottom) {
          int64_t sx = SampleAt(sCopy.left, sCopy.right, d.left, d.right, x - d.left);
          int64_t sy = SampleAt(sCopy.top, sCopy.bottom, d.top, d.bottom, y - d.top);
          // Samples off the source surface leave the fill in place; they are not clamped to the
          // nearest edge.
          if (sx >= 0 && sx < kSrcW && sy >= 0 && sy < kSrcH) want = Coord(static_cast<int>(sx), static_cast<int>(sy));
        }
        ASSERT_EQ(Px(2, x, y), want) << "iteration " << iter << " at " << x << "," << y;
      }
  }
}

}  // namespace
