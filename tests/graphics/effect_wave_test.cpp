// The wave effect: rows shifted by a horizontal wave and taken from rows
// moved by a vertical one, on sources whose pixels encode their co-ordinates.
#include <random>

#include "graphics/kernels/wave.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

using EffectWave = KernelTest;

const int32_t kZeros[4] = {0, 0, 0, 0};

// The rectangles arrive by value, so a caller's own copies stay as they were whatever the kernel
// does to the ones it is given. The default key 0x00FFFFFF cannot match a Coord pixel: keys are
// compared on all 32 bits and every Coord pixel has the top bit set.
int32_t Wave(int dst, DXGLRect d, int src, DXGLRect s, const DXGLRect* clip, const DXGLRect* srcClip,
             std::initializer_list<int32_t> prm, uint32_t key = 0xFFFFFF) {
  // Values left out of the list stay 0, so a list of three gives a horizontal wave and no vertical
  // one. The copy has no bound of its own: a list may hold at most 18 values.
  int32_t p[18] = {};
  std::copy(prm.begin(), prm.end(), p);
  return BltTablePtr[33](dst, &d, clip, nullptr, src, &s, srcClip, nullptr, 0, 0, 0, p, kZeros, 0, key);
}

TEST_F(EffectWave, NoAmplitudeDrawsLikeTheCopy) {
  TestChr chr;
  // Draw bits, blend mode and level all differ from what TestChr sets, so the wave matches the
  // copy only if it applies the same pixel settings.
  chr.Set(kChrDrawBits, 0);
  chr.Set(kChrBlendMode, 1);
  chr.Set(kChrLevel, 100);
  BltCurChr = chr.rec();
  Make(1, 30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) Px(1, x, y) = static_cast<uint32_t>(x * 0x01234567u + y * 0x89ABCDEFu);
  Make(2, 25, 25, 0x40404040);
  Make(3, 25, 25, 0x40404040);
  const DXGLRect clip{2, 1, 20, 22}, srcClip{0, 0, 30, 20};
  // Only the two amplitudes are 0; the angles and steps are not, and must have no effect. With the
  // left edge at -3 and the clip at 2, the first visible column is source column 5 + 5 = 10.
  EXPECT_EQ(Wave(2, {-3, 4, 0, 0}, 1, {5, 2, 28, 19}, &clip, &srcClip, {0, 1234, 999, 0, 77, 5}), 1);
  EXPECT_EQ(Draw(0, 3, {-3, 4, 0, 0}, 1, {5, 2, 28, 19}, &clip, &srcClip), 1);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) ASSERT_EQ(Px(2, x, y), Px(3, x, y)) << x << "," << y;
}

TEST_F(EffectWave, HorizontalShifts) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 20, 10);
  const DXGLRect srcClip{0, 0, 20, 10};
  struct Case {
    const char* what;
    // A full turn is 65536, so 16384 has sine 1 and 49152 has sine -1. At 65535 the sine is just
    // below 0, and the product is rounded down to -1 where truncation would give 0.
    int32_t amplitude, angle;
    int shift;
  } cases[] = {
      {"a quarter turn shifts right by the amplitude", 10, 16384, 10},
      {"three quarters shift left", 10, 49152, -10},
      {"a slightly negative sine shifts by -1, not 0", 1, 65535, -1},
      {"angles use their low 16 bits", 10, 16384 + 65536 * 3, 10},
  };
  for (const Case& c : cases) {
    Make(2, 40, 10, 0);
    const DXGLRect clip{0, 0, 40, 10};
    EXPECT_EQ(Wave(2, {12, 0, 0, 0}, 1, {0, 0, 20, 10}, &clip, &srcClip, {c.amplitude, c.angle, 0}), 1);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x) {
        // Undoes the placement at 12 and the shift: with shift 10, source column 0 lands on x 22,
        // and columns 18 and 19 fall beyond the clip at 40.
        const int sx = x - 12 - c.shift;
        EXPECT_EQ(Px(2, x, y), sx >= 0 && sx < 20 ? Coord(sx, y) : 0u) << c.what << " at " << x << "," << y;
      }
  }
  // A row shifted past the clip is cut on both sides, from the clip's edge on.
  Make(2, 40, 10, 0);
  const DXGLRect narrow{5, 0, 20, 10};
  EXPECT_EQ(Wave(2, {0, 0, 0, 0}, 1, {0, 0, 20, 10}, &narrow, &srcClip, {10, 49152, 0}), 1);
  // Column c lands on c - 10, so x 5 to 9 show columns 15 to 19, while columns 10 to 14 lie left
  // of the clip.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(Px(2, x, 3), x >= 5 && x < 10 ? Coord(x + 10, 3) : 0u) << x;
}

TEST_F(EffectWave, VerticalShiftsClampToTheSourceClip) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 8, 30);
  const DXGLRect srcClip{0, 4, 8, 26};
  struct Case {
    const char* what;
    int32_t amplitude, angle;
    // -1 and -2 are markers for the clamped cases, not rows.
    int row0;  // source row of destination row 0
  } cases[] = {
      {"moved up by 2 (relative to the source rectangle)", 2, 16384, 10 - 2},
      {"moved down by 3", 3, 49152, 10 + 3},
      {"far up repeats the clip's first row", 1000, 16384, -1},
      {"far down repeats the clip's last row", 1000, 49152, -2},
  };
  for (const Case& c : cases) {
    Make(2, 8, 12, 0);
    const DXGLRect clip{0, 0, 8, 12};
    // The vertical wave takes the fourth to sixth parameters. Its limit is the source clip, not
    // the source rectangle: moved up by 2, row 0 shows source row 8 although the rectangle starts
    // at 10.
    EXPECT_EQ(Wave(2, {0, 0, 0, 0}, 1, {0, 10, 8, 22}, &clip, &srcClip, {0, 0, 0, c.amplitude, c.angle, 0}), 1);
    for (int i = 0; i < 12; ++i) {
      // The clip's bottom 26 is exclusive, so row 25 is the last one repeated.
      const int want = c.row0 == -1 ? 4 : c.row0 == -2 ? 25 : std::clamp(c.row0 + i, 4, 25);
      EXPECT_EQ(Px(2, 3, i), Coord(3, want)) << c.what << " row " << i;
    }
  }
}

TEST_F(EffectWave, RowsAboveTheClipKeepThePhase) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 30, 30);
  const DXGLRect srcClip{0, 0, 30, 30};
  const std::initializer_list<int32_t> prm = {6, 1000, 3000, 4, 20000, -2500};
  Make(2, 50, 40, 0);
  Make(3, 50, 40, 0);
  const DXGLRect all{0, 0, 50, 40}, lower{0, 9, 50, 40};
  EXPECT_EQ(Wave(2, {10, 2, 0, 0}, 1, {0, 0, 30, 30}, &all, &srcClip, prm), 1);
  // The draw starts at row 2 and this clip at row 9, so seven rows are cut. The horizontal angle
  // at row 9 must be 1000 + 7 x 3000 = 22000, as in the full draw, not 1000 again.
  EXPECT_EQ(Wave(3, {10, 2, 0, 0}, 1, {0, 0, 30, 30}, &lower, &srcClip, prm), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(Px(3, x, y), y >= 9 ? Px(2, x, y) : 0u) << x << "," << y;
  // The rows really do move against each other.
  int moved = 0;
  // Counts rows whose column 10 is not the unshifted source pixel. Without this, the comparison
  // above would also pass if neither wave did anything.
  for (int y = 2; y < 32; ++y) moved += Px(2, 10, y) != Coord(0, y - 2);
  EXPECT_GT(moved, 10);
}

TEST_F(EffectWave, KeysAndFailures) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 10, 10);
  Make(2, 10, 10, 7);
  const DXGLRect clip{0, 0, 10, 10};
  // The shift of 3 carries source pixel (2, 5), whose value is the key, to (5, 5).
  EXPECT_EQ(Wave(2, {0, 0, 0, 0}, 1, {0, 0, 10, 10}, &clip, nullptr, {3, 16384}, Coord(2, 5)), 1);
  EXPECT_EQ(Px(2, 5, 5), 7u);  // the keyed pixel keeps the destination
  EXPECT_EQ(Px(2, 6, 5), Coord(3, 5));
  EXPECT_EQ(Wave(9, {0, 0, 0, 0}, 1, {0, 0, 10, 10}, &clip, nullptr, {}), 0);
  EXPECT_EQ(Wave(2, {0, 0, 0, 0}, 9, {0, 0, 10, 10}, &clip, nullptr, {}), 0);
  EXPECT_EQ(Wave(2, {0, 0, 0, 0}, 1, {5, 5, 5, 9}, &clip, nullptr, {}), 1);
  // No clip: the destination surface bounds it. A source rectangle and a
  // source clip reaching outside the source surface read only its pixels.
  Make(2, 10, 10, 0);
  const DXGLRect hugeClip{-50, -50, 50, 50};
  EXPECT_EQ(Wave(2, {-5, -5, 0, 0}, 1, {-20, -20, 40, 40}, nullptr, &hugeClip, {3, 5000, 999, 40, 123, 4567}), 1);
}

// Random waves under the sanitizers: every drawn pixel is a source pixel of
// the right column band and nothing outside the clip changes.
TEST_F(EffectWave, RandomWavesStayInside) {
  std::mt19937 rng(11);
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 24, 18);
  for (int iter = 0; iter < 500; ++iter) {
    Make(2, 30, 20, 0);
    // Gives -n/2 up to n - 1 - n/2, so r(10) is -5 to 4.
    auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
    // The right edge runs from -10 to 29 and the left from -5 to 4, so some rectangles are empty
    // or reversed; the call must still return 1 for them.
    const DXGLRect s{r(10), r(10), 10 + r(40), 8 + r(30)};
    const DXGLRect clip{r(10) + 5, r(10) + 5, 30 - r(10) - 5, 20 - r(10) - 5};
    // This clip can reach one pixel outside the 24 x 18 source on every side.
    const DXGLRect srcClip{r(6) + 2, r(6) + 2, 24 - r(6) - 2, 18 - r(6) - 2};
    const bool useSrcClip = rng() % 2;
    ASSERT_EQ(Wave(2, {r(30), r(30), 0, 0}, 1, s, &clip, useSrcClip ? &srcClip : nullptr,
                   {r(60), static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), r(60), static_cast<int32_t>(rng()),
                    static_cast<int32_t>(rng())}),
              1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint32_t v = Px(2, x, y);
        // Source pixels are never 0, so 0 means the pixel was not drawn.
        if (v == 0) continue;
        ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) << iter;
        const int sx = static_cast<int>(v & 0xFFF), sy = static_cast<int>((v >> 12) & 0xFFF);
        // Columns stay within the source rectangle because the horizontal wave moves whole rows.
        // Rows are not held to it, since the vertical wave may leave it.
        ASSERT_TRUE(sx >= s.left && sx < s.right) << iter;
        if (useSrcClip) {
          ASSERT_TRUE(sy >= srcClip.top && sy < srcClip.bottom) << iter;
        }
      }
  }
}

}  // namespace
