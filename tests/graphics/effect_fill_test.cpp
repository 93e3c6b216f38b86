// The flat-colour effects: the fill, the anti-aliased strip and the polyline
// of strips, with hand-computed pixels and random strips.
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "graphics/kernels/fill.h"
#include "graphics/kernels/strip.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

using EffectFill = KernelTest;

const int32_t kZeros[4] = {0, 0, 0, 0};

struct FillCase {
  const char* what;
  uint32_t colour, dst;
  int32_t mode, level, brightness;
  int32_t tone[4];
  uint32_t expected;
};

// Worked out by hand: w = (colour alpha * (L + 1)) >> 8, scale(x, w) = (x * ((w + 1) >> 1)) >> 7.
const FillCase kFillCases[] = {
    {"alpha 0 mode 0 keeps d", 0x00FFFFFF, 0x11223344, 0, 255, 255, {}, 0x11223344},
    {"alpha 0 mode 1 keeps d", 0x00FFFFFF, 0x11223344, 1, 100, 255, {}, 0x11223344},
    {"alpha 0 mode 2 keeps d", 0x00FFFFFF, 0x11223344, 2, 255, 255, {}, 0x11223344},
    {"alpha 0 mode 3 keeps d", 0x00FFFFFF, 0x11223344, 3, 255, 255, {}, 0x11223344},
    {"alpha 0 with a colour step keeps d", 0x00FFFFFF, 0x11223344, 0, 255, 100, {40, 40, 40, 0}, 0x11223344},
    {"opaque mode 0 writes the colour", 0xFF102030, 0x11223344, 0, 255, 255, {}, 0xFF102030},
    {"alpha 128 halves both", 0x80C86432, 0x40204080, 0, 255, 255, {}, 0x60745259},
    {"mode 1 level 100 weighs 100", 0xFFFFFFFF, 0x000000FF, 1, 100, 255, {}, 0x636363FE},
    {"opaque add at 255 weighs 255, not 254", 0xFF8040C8, 0x10C0A0F0, 2, 255, 255, {}, 0xFFFFE0FF},
    {"opaque subtract at 255", 0xFF404040, 0xFF808080, 3, 256, 255, {}, 0x00404040},
    {"colour stepped toward the tone", 0xFF808080, 0x12345678, 0, 255, 128, {99, 49, 0, 0}, 0xFF4071A3},
    {"unknown mode fills as mode 0 at 255", 0xFF102030, 0x11223344, 9, 10, 255, {}, 0xFF102030},
};

TEST_F(EffectFill, FillPixels) {
  for (const FillCase& c : kFillCases) {
    Make(2, 5, 3, c.dst);
    TestChr chr;
    chr.Set(kChrDrawBits, 2);  // the fill does not look at the ignore-alpha bit
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    BltCurChr = chr.rec();
    int32_t prm[18] = {static_cast<int32_t>(c.colour)};
    DXGLRect d{1, 1, 0, 0}, s{0, 0, 3, 1};
    const DXGLRect clip{0, 0, 5, 3};
    ASSERT_EQ(BltTablePtr[32](2, &d, &clip, nullptr, 7, &s, nullptr, nullptr, 0, 0, 0, prm, c.tone, 0, 0xFFFFFF), 1)
        << c.what;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool inside = y == 1 && x >= 1 && x <= 3;
        EXPECT_EQ(Px(2, x, y), inside ? c.expected : c.dst) << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(EffectFill, FillGeometryAndFailures) {
  TestChr chr;
  chr.Set(kChrDrawBits, 0);
  BltCurChr = chr.rec();
  int32_t prm[18] = {static_cast<int32_t>(0xFFABCDEF)};
  // The size is the source rectangle's; dstRect's right and bottom are not
  // read, the source slot may be empty, and the clip cuts.
  Make(2, 10, 10, 0);
  DXGLRect d{-2, 3, 1000, 1000}, s{50, 50, 56, 54};
  const DXGLRect clip{0, 0, 10, 6};
  EXPECT_EQ(BltFxFill(2, &d, &clip, nullptr, 500, &s, nullptr, nullptr, 0, 0, 0, prm, kZeros, 0, 0xFFFFFF), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Px(2, x, y), (x < 4 && y >= 3 && y < 6) ? 0xFFABCDEFu : 0u) << x << "," << y;
  // A clip reaching past the surface is cut to it.
  Make(2, 10, 10, 0);
  const DXGLRect wide{-100, -100, 100, 100};
  DXGLRect big{-5, -5, 0, 0}, bigSrc{0, 0, 50, 50};
  EXPECT_EQ(BltFxFill(2, &big, &wide, nullptr, 0, &bigSrc, nullptr, nullptr, 0, 0, 0, prm, kZeros, 0, 0xFFFFFF), 1);
  EXPECT_EQ(Px(2, 9, 9), 0xFFABCDEFu);
  // Clipped away: 1 before the destination is looked at; visible and empty: 0.
  const DXGLRect away{20, 20, 30, 30};
  EXPECT_EQ(BltFxFill(600, &d, &away, nullptr, 0, &s, nullptr, nullptr, 0, 0, 0, prm, kZeros, 0, 0xFFFFFF), 1);
  EXPECT_EQ(BltFxFill(600, &d, &clip, nullptr, 0, &s, nullptr, nullptr, 0, 0, 0, prm, kZeros, 0, 0xFFFFFF), 0);
  EXPECT_EQ(BltFxFill(2000, &d, nullptr, nullptr, 0, &s, nullptr, nullptr, 0, 0, 0, prm, kZeros, 0, 0xFFFFFF), 0);
}

// Draws a strip through slot 38 with the vectors LayerDraw builds for mode 0.
int32_t Strip(int dst, std::initializer_list<int32_t> prm, const DXGLRect* clip, const int32_t* tone = kZeros,
              const int32_t* srcVec = nullptr, const int32_t* dstVec = nullptr) {
  static const int32_t kMode0Src[4] = {255, 255, 255, 0}, kMode0Dst[4] = {0, 0, 0, 0};
  int32_t p[18] = {};
  std::copy(prm.begin(), prm.end(), p);
  DXGLRect d{0, 0, 0, 0}, s{0, 0, 0, 0};
  return BltTablePtr[38](dst, &d, clip, dstVec ? dstVec : kMode0Dst, 0, &s, nullptr, srcVec ? srcVec : kMode0Src, 0,
                         0, 0, p, tone, 0, 0xFFFFFF);
}

TEST_F(EffectFill, HorizontalStrip) {
  // (10, 20) to (30, 20), width 4: rows 17-22 and columns 9-31 are visited;
  // rows 19-22 and columns 10-29 are covered fully, the rest not at all.
  TestChr chr;
  BltCurChr = chr.rec();
  Make(2, 40, 30, 0x01020304);
  const DXGLRect clip{0, 0, 40, 30};
  EXPECT_EQ(Strip(2, {static_cast<int32_t>(0xFF00FF00), 10, 20, 30, 20, 4, 0, 0}, &clip), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool full = y >= 19 && y <= 22 && x >= 10 && x <= 29;
      EXPECT_EQ(Px(2, x, y), full ? 0xFF00FF00u : 0x01020304u) << x << "," << y;
    }
  // The tone reaches every visited pixel, zero coverage included, and no other.
  Make(2, 40, 30, 0);
  const int32_t tone[4] = {0x10005, 0, 0, 0};  // only the low 16 bits count
  EXPECT_EQ(Strip(2, {0, 10, 20, 30, 20, 4, 0, 0}, &clip, tone), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool visited = y >= 17 && y <= 22 && x >= 9 && x <= 31;
      EXPECT_EQ(Px(2, x, y), visited ? 5u : 0u) << x << "," << y;
    }
  // Extensions lengthen the covered run at both ends; a clip cuts it.
  Make(2, 40, 30, 0);
  const DXGLRect cut{0, 0, 25, 21};
  EXPECT_EQ(Strip(2, {static_cast<int32_t>(0xFFFFFFFF), 10, 20, 30, 20, 4, 3, 2}, &cut), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool full = y >= 19 && y <= 20 && x >= 7 && x <= 24;
      EXPECT_EQ(Px(2, x, y), full ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(EffectFill, VerticalAndSteepStrips) {
  TestChr chr;
  BltCurChr = chr.rec();
  const DXGLRect clip{0, 0, 40, 40};
  // (10, 10) to (10, 30), width 4: columns 8-11 of rows 10-29 are covered fully.
  Make(2, 40, 40, 0);
  EXPECT_EQ(Strip(2, {static_cast<int32_t>(0xFFFFFFFF), 10, 10, 10, 30, 4, 0, 0}, &clip), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool full = y >= 10 && y <= 29 && x >= 8 && x <= 11;
      EXPECT_EQ(Px(2, x, y), full ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  // (10, 10) to (14, 30): corners (13, 8), (17, 30), (7, 10), (11, 31); the
  // lower left edge steps by 4/22 of a pixel per row, so on row 11 the walk
  // across is moved back by the edge's fraction (11916 >> 12 = 2 sixteenths):
  // pixel (8, 11) has q = 15 - 2 and coverage 13 * 255 / 16 = 207, not 239.
  Make(2, 40, 40, 0);
  EXPECT_EQ(Strip(2, {static_cast<int32_t>(0xFFFFFFFF), 10, 10, 14, 30, 4, 0, 0}, &clip), 1);
  EXPECT_EQ(Px(2, 8, 11), 0xCFCFCFCFu);
  EXPECT_EQ(Px(2, 7, 11), 0u);
}

TEST_F(EffectFill, StripLevelsAndModes) {
  const DXGLRect clip{0, 0, 40, 30};
  struct Case {
    const char* what;
    int32_t mode, level, brightness;
    int32_t srcVec0, dstVec0;
    bool useChr;
    uint32_t expected;  // a fully covered pixel, colour 0x40 per channel over 0x80
  } cases[] = {
      // lev = brightness * k / 255; wc = lev, wd = 255 - (255 - kd)
      {"mode 0 writes the colour", 0, 256, 255, 255, 0, true, 0x40404040},
      {"mode 1 level 128 mixes", 1, 128, 255, 128, 127, true, 0x60606060},    // 0x40*64>>7 + 0x80*64>>7
      {"mode 2 level 128 adds half", 2, 128, 255, 128, 255, true, 0xA0A0A0A0},  // 0x80 + 0x40*64>>7
      {"mode 3 subtracts whatever the level", 3, 10, 255, -10, 255, true, 0x40404040},  // 0x80 + (0x40*-127>>7)
      {"no draw state: the vectors alone", 0, 0, 0, 100, 255, false, 0x99999999},      // lev 100: 0x80 + 0x40*50>>7
      {"no draw state, dst factor 55: lev 200", 0, 0, 0, 0, 55, false, 0x4E4E4E4E},    // 0x40*100>>7 + 0x80*28>>7
  };
  for (const Case& c : cases) {
    TestChr chr;
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    BltCurChr = c.useChr ? chr.rec() : nullptr;
    const int32_t srcVec[4] = {c.srcVec0, c.srcVec0, c.srcVec0, c.srcVec0};
    const int32_t dstVec[4] = {c.dstVec0, c.dstVec0, c.dstVec0, c.dstVec0};
    Make(2, 40, 30, 0x80808080);
    EXPECT_EQ(Strip(2, {0x40404040, 10, 20, 30, 20, 4, 0, 0}, &clip, kZeros, srcVec, dstVec), 1);
    EXPECT_EQ(Px(2, 15, 20), c.expected) << c.what;
    EXPECT_EQ(Px(2, 15, 18), 0x80808080u) << c.what;  // no coverage: unchanged
  }
}

TEST_F(EffectFill, StripsThatDrawNothing) {
  TestChr chr;
  BltCurChr = chr.rec();
  const DXGLRect clip{0, 0, 40, 30};
  const std::initializer_list<int32_t> none[] = {
      {-1, 10, 10, 10, 10, 4, 0, 0},      // the end points coincide
      {-1, 10, 10, 20, 20, 0, 0, 0},      // no width
      {-1, 10, 10, 20, 10, 3, -5, -5},    // the extensions eat the length
      {-1, 0, 0, 3000, 0, 3, 0, 0},       // too long for the fixed-point frame
      {-1, 5, 5, 6, 6, 3000, 0, 0},       // too wide
      {-1, 5, 5, 6, 6, 3, INT32_MIN, INT32_MAX},
  };
  for (const auto& prm : none) {
    Make(2, 40, 30, 0x11111111);
    EXPECT_EQ(Strip(2, prm, &clip), 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(2, x, y), 0x11111111u);
  }
  EXPECT_EQ(Strip(9, {-1, 10, 10, 20, 10, 3, 0, 0}, &clip), 0);  // no destination
}

// Random strips: every pixel that gains colour lies near the segment, the
// middle of a wide strip is covered fully, and nothing outside the clip changes.
TEST_F(EffectFill, RandomStripsStayOnTheirSegment) {
  std::mt19937 rng(7);
  TestChr chr;
  BltCurChr = chr.rec();
  constexpr int kW = 64, kH = 48;
  for (int iter = 0; iter < 400; ++iter) {
    Make(2, kW, kH, 0);
    const int32_t x0 = static_cast<int32_t>(rng() % 80) - 8, y0 = static_cast<int32_t>(rng() % 60) - 6;
    const int32_t x1 = static_cast<int32_t>(rng() % 80) - 8, y1 = static_cast<int32_t>(rng() % 60) - 6;
    const int32_t w = 1 + static_cast<int32_t>(rng() % 8), e0 = static_cast<int32_t>(rng() % 4);
    const int32_t e1 = static_cast<int32_t>(rng() % 4);
    const DXGLRect clip{static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 10), kW - static_cast<int32_t>(rng() % 10),
                        kH - static_cast<int32_t>(rng() % 10)};
    ASSERT_EQ(Strip(2, {static_cast<int32_t>(0xFFFFFFFF), x0, y0, x1, y1, w, e0, e1}, &clip), 1);
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (Px(2, x, y) == 0) continue;
        ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) << iter;
        ASSERT_GT(len, 0) << iter;
        // Distance across and position along the segment, in pixels.
        const double px = x + 0.5 - x0, py = y + 0.5 - y0;
        const double across = std::fabs(px * dy - py * dx) / len, along = (px * dx + py * dy) / len;
        ASSERT_LE(across, w / 2.0 + 3.0) << iter << " at " << x << "," << y;
        ASSERT_GE(along, -e0 - 2.5) << iter;
        ASSERT_LE(along, len + e1 + 2.5) << iter;
      }
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    if (w >= 6 && len >= 8 && mx >= clip.left + 1 && mx < clip.right - 1 && my >= clip.top + 1 && my < clip.bottom - 1) {
      EXPECT_EQ(Px(2, mx, my), 0xFFFFFFFFu) << iter;
    }
  }
  BltCurChr = nullptr;
}

class EffectPolyline : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    std::memset(GfxTablePool, 0, sizeof GfxTablePool);
  }
  void TearDown() override {
    delete[] GfxTablePool[3].block;
    std::memset(GfxTablePool, 0, sizeof GfxTablePool);
    KernelTest::TearDown();
  }
  struct Point {
    int32_t flags;
    float x, y;
  };
  static void Points(std::initializer_list<Point> pts) {
    delete[] GfxTablePool[3].block;
    const size_t bytes = pts.size() * 24;
    GfxTablePool[3].block = new uint8_t[bytes]();
    GfxTablePool[3].byteSize = static_cast<uint32_t>(bytes);
    size_t i = 0;
    for (const Point& p : pts) {
      std::memcpy(GfxTablePool[3].block + i * 24, &p.flags, 4);
      std::memcpy(GfxTablePool[3].block + i * 24 + 4, &p.x, 4);
      std::memcpy(GfxTablePool[3].block + i * 24 + 8, &p.y, 4);
      ++i;
    }
  }
  int32_t Polyline(int dst, int32_t first, int32_t count, int32_t angle) {
    static const int32_t kSrc[4] = {255, 255, 255, 0}, kDst[4] = {0, 0, 0, 0};
    int32_t p[18] = {3, first, count, angle, static_cast<int32_t>(0xFFFFFFFF), 2, 0, 0};
    DXGLRect d{0, 0, 0, 0}, s{0, 0, 0, 0};
    const DXGLRect clip{0, 0, 60, 60};
    return BltTablePtr[39](dst, &d, &clip, kDst, 0, &s, nullptr, kSrc, 0, 0, 0, p, kZeros, 0, 0xFFFFFF);
  }
  // What the strips of the given segments draw, to compare with.
  static void Expect(std::initializer_list<std::array<int32_t, 4>> segments) {
    Make(4, 60, 60, 0);
    const DXGLRect clip{0, 0, 60, 60};
    for (const auto& s : segments) Strip(4, {static_cast<int32_t>(0xFFFFFFFF), s[0], s[1], s[2], s[3], 2, 0, 0}, &clip);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(Px(2, x, y), Px(4, x, y)) << x << "," << y;
  }
};

TEST_F(EffectPolyline, PointsPlacedWithTheCharacter) {
  TestChr chr;
  chr.Set(kChrX, 8);
  chr.Set(kChrY, 15);
  chr.SetF(kChrScaleX, 1.0f);
  chr.SetF(kChrScaleY, 1.0f);
  BltCurChr = chr.rec();
  // No turn: position plus the truncated point, exactly.
  Points({{0, 2.7f, 5.0f}, {0, 22.9f, 5.9f}, {0, -3.5f, 30.0f}});
  Make(2, 60, 60, 0);
  EXPECT_EQ(Polyline(2, 0, 3, 0), 1);
  Expect({{10, 20, 30, 20}, {30, 20, 5, 45}});
  // Scales multiply the points; a quarter turn maps (x, y) to (-y, x).
  chr.SetF(kChrScaleX, 2.0f);
  chr.SetF(kChrScaleY, 0.5f);
  chr.Set(kChrX, 30);
  chr.Set(kChrY, 10);
  Points({{0, 3.0f, 8.0f}, {0, 10.0f, 20.0f}});
  Make(2, 60, 60, 0);
  EXPECT_EQ(Polyline(2, 0, 2, 16384), 1);
  Expect({{26, 16, 20, 30}});
}

TEST_F(EffectPolyline, SkippedPointsAndLineEnds) {
  TestChr chr;
  chr.SetF(kChrScaleX, 1.0f);
  chr.SetF(kChrScaleY, 1.0f);
  BltCurChr = chr.rec();
  // A skipped middle point joins its neighbours.
  Points({{0, 5, 5}, {-1, 50, 5}, {0, 5, 40}});
  Make(2, 60, 60, 0);
  EXPECT_EQ(Polyline(2, 0, 3, 0), 1);
  Expect({{5, 5, 5, 40}});
  // Bit 0 ends the line at its point; on the first point it is not looked at.
  Points({{1, 5, 5}, {1, 40, 5}, {0, 40, 40}, {0, 5, 40}});
  Make(2, 60, 60, 0);
  EXPECT_EQ(Polyline(2, 0, 4, 0), 1);
  Expect({{5, 5, 40, 5}});
  // The first record and the count pick the points.
  Make(2, 60, 60, 0);
  EXPECT_EQ(Polyline(2, 2, 2, 0), 1);
  Expect({{40, 40, 5, 40}});
}

TEST_F(EffectPolyline, PointListsThatDrawNothing) {
  TestChr chr;
  chr.SetF(kChrScaleX, 1.0f);
  chr.SetF(kChrScaleY, 1.0f);
  BltCurChr = chr.rec();
  Points({{0, 5, 5}, {0, 40, 5}, {0, 40, 40}});
  for (auto [first, count] : {std::pair{0, 0}, {0, -3}, {2, 2}, {-1, 2}, {0, 4}, {INT32_MAX, 2}, {1, INT32_MAX}}) {
    Make(2, 60, 60, 0);
    EXPECT_EQ(Polyline(2, first, count, 0), 1);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(Px(2, x, y), 0u) << first << " " << count;
  }
  // A table slot without a block, or outside the pool.
  for (int32_t table : {5, -1, kGfxTableSlots, INT32_MAX}) {
    int32_t p[18] = {table, 0, 3, 0, -1, 2, 0, 0};
    DXGLRect d{0, 0, 0, 0}, s{0, 0, 0, 0};
    EXPECT_EQ(BltFxPolyline(2, &d, nullptr, kZeros, 0, &s, nullptr, kZeros, 0, 0, 0, p, kZeros, 0, 0xFFFFFF), 1);
  }
}

}  // namespace
