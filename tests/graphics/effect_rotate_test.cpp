// The rotation effect on sources whose pixels encode their co-ordinates:
// no turn, quarter and half turns worked out by hand, clipping that does
// not shift the picture, and random turns.
#include <random>
#include <vector>

#include "graphics/kernels/rotate.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

using EffectRotate = KernelTest;

const int32_t kZeros[4] = {0, 0, 0, 0};

int32_t Rotate(int dst, DXGLRect d, int src, DXGLRect s, const DXGLRect* clip, int32_t angle, int32_t pivotX,
               int32_t pivotY, uint32_t key = 0xFFFFFF) {
  int32_t p[18] = {angle, pivotX, pivotY};
  return BltTablePtr[35](dst, &d, clip, nullptr, src, &s, nullptr, nullptr, 0, 0, 0, p, kZeros, 0, key);
}

TEST_F(EffectRotate, NoTurnIsANearestScale) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 16, 16);
  const DXGLRect clip{0, 0, 40, 40};
  for (auto [px, py] : {std::pair{0, 0}, {3, 7}, {-20, 100}}) {
    // 10 x 10 from (2, 3) drawn 20 x 15 at (5, 6): source x advances by 0.5
    // per pixel, source y by BltDdaStep(10, 15) per row.
    Make(2, 40, 40, 0);
    EXPECT_EQ(Rotate(2, {5, 6, 25, 21}, 1, {2, 3, 12, 13}, &clip, 0, px, py), 1);
    int32_t ys[4];
    BltDdaStep(ys, 10, 15);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 5 && x < 25 && y >= 6 && y < 21;
        const int k = y - 6;
        const int sy = 3 + k * ys[1] + static_cast<int>((static_cast<int64_t>(k) * ys[2]) >> 16);
        EXPECT_EQ(Px(2, x, y), inside ? Coord(2 + (x - 5) / 2, sy) : 0u) << x << "," << y << " pivot " << px;
      }
  }
}

TEST_F(EffectRotate, QuarterAndHalfTurns) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 8, 8);
  const DXGLRect clip{0, 0, 30, 30};
  // A quarter turn about the top-left corner: the 4 x 2 layer at (10, 10)
  // becomes rows 10-13 of columns 8 and 9; the top row runs down column 9.
  Make(2, 30, 30, 0);
  EXPECT_EQ(Rotate(2, {10, 10, 14, 12}, 1, {0, 0, 4, 2}, &clip, 16384, 0, 0), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      uint32_t want = 0;
      if (y >= 10 && y < 14 && x == 9) want = Coord(y - 10, 0);
      if (y >= 10 && y < 14 && x == 8) want = Coord(y - 10, 1);
      EXPECT_EQ(Px(2, x, y), want) << x << "," << y;
    }
  // A half turn about the middle flips the layer in place.
  Make(2, 30, 30, 0);
  EXPECT_EQ(Rotate(2, {10, 10, 14, 14}, 1, {2, 3, 6, 7}, &clip, 32768, 2, 2), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 10 && x < 14 && y >= 10 && y < 14;
      EXPECT_EQ(Px(2, x, y), inside ? Coord(2 + 13 - x, 3 + 13 - y) : 0u) << x << "," << y;
    }
}

TEST_F(EffectRotate, ClippingDoesNotShiftThePicture) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 32, 32);
  const DXGLRect all{0, 0, 60, 60}, cut{17, 23, 41, 35};
  for (int32_t angle : {5000, 20000, -12345, 40000}) {
    Make(2, 60, 60, 0);
    Make(3, 60, 60, 0);
    EXPECT_EQ(Rotate(2, {10, 12, 42, 40}, 1, {0, 0, 32, 32}, &all, angle, 16, 16), 1);
    EXPECT_EQ(Rotate(3, {10, 12, 42, 40}, 1, {0, 0, 32, 32}, &cut, angle, 16, 16), 1);
    int drawn = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool inCut = x >= cut.left && x < cut.right && y >= cut.top && y < cut.bottom;
        ASSERT_EQ(Px(3, x, y), inCut ? Px(2, x, y) : 0u) << angle << " at " << x << "," << y;
        drawn += Px(2, x, y) != 0;
      }
    EXPECT_GT(drawn, 32 * 28 * 9 / 10) << angle;  // the turned layer keeps about its area
  }
}

TEST_F(EffectRotate, KeysMirrorsAndFailures) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 8, 8);
  const DXGLRect clip{0, 0, 20, 20};
  Make(2, 20, 20, 9);
  EXPECT_EQ(Rotate(2, {0, 0, 8, 8}, 1, {0, 0, 8, 8}, &clip, 0, 0, 0, Coord(3, 3)), 1);
  EXPECT_EQ(Px(2, 3, 3), 9u);  // the keyed pixel is left untouched
  EXPECT_EQ(Px(2, 4, 3), Coord(4, 3));
  EXPECT_EQ(Px(2, 7, 7), Coord(7, 7));
  EXPECT_EQ(Px(2, 8, 8), 9u);  // the bottom and right edges are exclusive
  // A mirrored source rectangle holds no u inside it: nothing is drawn.
  Make(2, 20, 20, 9);
  EXPECT_EQ(Rotate(2, {0, 0, 8, 8}, 1, {7, 0, -1, 8}, &clip, 3000, 4, 4), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(Px(2, x, y), 9u);
  // Empty destination: 1 before the surfaces are looked at; missing surfaces: 0.
  EXPECT_EQ(Rotate(50, {3, 3, 3, 9}, 51, {0, 0, 8, 8}, &clip, 0, 0, 0), 1);
  EXPECT_EQ(Rotate(50, {0, 0, 8, 8}, 1, {0, 0, 8, 8}, &clip, 0, 0, 0), 0);
  EXPECT_EQ(Rotate(2, {0, 0, 8, 8}, 51, {0, 0, 8, 8}, &clip, 0, 0, 0), 0);
  // A source rectangle without width (no caller sends one with a visible
  // destination) divides by nothing.
  EXPECT_EQ(Rotate(2, {0, 0, 8, 8}, 1, {2, 0, 2, 8}, &clip, 100, 3, 3), 1);
  // A source rectangle beyond the surface reads only the surface.
  Make(2, 20, 20, 0);
  EXPECT_EQ(Rotate(2, {0, 0, 20, 20}, 1, {-6, -6, 14, 14}, &clip, 0, 0, 0), 1);
  EXPECT_EQ(Px(2, 5, 5), 0u);
  EXPECT_EQ(Px(2, 6, 6), Coord(0, 0));
  EXPECT_EQ(Px(2, 13, 13), Coord(7, 7));
  EXPECT_EQ(Px(2, 14, 14), 0u);
}

// Random turns, pivots, rectangles and clips: every drawn pixel is a source
// pixel of the source rectangle, nothing outside the clip changes, and a
// blended draw matches the copy's arithmetic pixel for pixel.
TEST_F(EffectRotate, RandomTurnsStayInside) {
  std::mt19937 rng(3);
  MakeCoords(1, 40, 30);
  auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
  for (int iter = 0; iter < 600; ++iter) {
    TestChr chr;
    BltCurChr = chr.rec();
    Make(2, 50, 40, 0);
    const DXGLRect s{r(20) + 10, r(16) + 8, r(40) + 25, r(30) + 20};
    const DXGLRect d{r(40) + 15, r(30) + 10, r(60) + 30, r(40) + 25};
    const DXGLRect clip{r(16) + 4, r(16) + 4, 50 - r(16) - 4, 40 - r(16) - 4};
    const int32_t angle = static_cast<int32_t>(rng()), pivotX = r(60), pivotY = r(60);
    ASSERT_EQ(Rotate(2, d, 1, s, &clip, angle, pivotX, pivotY), 1);
    std::vector<uint32_t> samples(50 * 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        const uint32_t v = samples[y * 50 + x] = Px(2, x, y);
        if (v == 0) continue;
        ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) << iter;
        const int sx = static_cast<int>(v & 0xFFF), sy = static_cast<int>((v >> 12) & 0xFFF);
        ASSERT_TRUE(sx >= s.left && sx < s.right && sy >= s.top && sy < s.bottom) << iter;
      }
    // The same turn added at a level: each touched pixel is the copy's rule
    // applied to that sample, the others stay.
    chr.Set(kChrDrawBits, 0);
    chr.Set(kChrBlendMode, 2);
    chr.Set(kChrLevel, 100);
    const BltPixelState st = BltMakePixelState(0, 255, 100, 2, kZeros, 0xFFFFFF);
    Make(2, 50, 40, 0x20202020);
    ASSERT_EQ(Rotate(2, d, 1, s, &clip, angle, pivotX, pivotY), 1);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        const uint32_t v = samples[y * 50 + x];
        ASSERT_EQ(Px(2, x, y), v ? BltPixel(v, 0x20202020, st) : 0x20202020u) << iter << " at " << x << "," << y;
      }
  }
}

}  // namespace
