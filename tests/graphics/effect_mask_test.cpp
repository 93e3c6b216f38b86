// The mask, threshold and mask-at effects: the mask value, hand-computed
// weights, the band test, where the mask is read, and random draws.
#include <random>
#include <vector>

#include "graphics/kernels/mask.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

using EffectMask = KernelTest;

const int32_t kZeros[4] = {0, 0, 0, 0};
constexpr int kSrc = 1, kDst = 2, kMask = 3;

int32_t MaskCall(int slot, int dst, DXGLRect d, int src, DXGLRect s, int32_t mask, std::initializer_list<int32_t> prm,
                 const DXGLRect* clip = nullptr, const DXGLRect* srcClip = nullptr, uint32_t key = 0xFFFFFF,
                 const int32_t* tone = kZeros) {
  int32_t p[18] = {};
  std::copy(prm.begin(), prm.end(), p);
  return BltTablePtr[slot](dst, &d, clip, nullptr, src, &s, srcClip, nullptr, mask, 0, 0, p, tone, 0, key);
}

TEST(MaskValue, Table) {
  struct Case {
    uint32_t pixel;
    int16_t b, g, r, add;
    int expected;
  } cases[] = {
      {0xFFFFFFFF, 1, 1, 1, 0, 255},       // 765 clamped
      {0x00000000, 1, 1, 1, -300, 0},
      {0x00FF0000, 0, 0, 1, 0, 255},       // red alone
      {0xFF123456, 1, 0, 0, 0, 0x56},      // the blue byte; the fourth byte is ignored
      {0x000000FF, 256, 0, 0, 300, 44},    // 255 * 256 wraps to -256
      {0x00FFFFFF, 128, 128, 128, -32768, 0},  // the sums saturate at 32767 before the addend
      {0x00000000, 0, 0, 0, 77, 77},       // the addend alone, the same for every pixel
      {0x00102030, -1, 2, 0, 0, 0x10},      // 0x30 * -1 + 0x20 * 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BltMaskValue(c.pixel, c.b, c.g, c.r, c.add), c.expected) << std::hex << c.pixel;
  }
}

// The lane form of the blend against the scalar rule, every weight in every mode.
TEST(MaskBlend, MatchesTheScalarRule) {
  std::mt19937 rng(17);
  for (int mode = 0; mode < 4; ++mode) {
    BltPixelState st = BltMakePixelState(0, 255, 100, mode, nullptr, 0xFFFFFF);
    st.mode = mode;
    for (int w = 0; w < 256; ++w)
      for (int i = 0; i < 300; ++i) {
        uint32_t c = static_cast<uint32_t>(rng()), d = static_cast<uint32_t>(rng());
        if (i == 0) c = 0xFFFFFFFF, d = 0;
        if (i == 1) c = 0, d = 0xFFFFFFFF;
        if (i == 2) c = d = 0xFFFFFFFF;
        ASSERT_EQ(BltMaskBlend(c, d, w, mode), BltBlend(c, d, w, st)) << mode << " " << w << " " << c << " " << d;
      }
  }
}

struct WeighCase {
  const char* what;
  uint32_t drawBits;
  int32_t mode, level;
  int mask;  // blue of the mask pixel, read with p1 = 1
  uint32_t src, dst, expected;
};

// w = max(m * (L + 1) - 1, 0) >> 8 with the ignore-alpha bit, else first
// w1 = max(a * m - 1, 0) >> 8; then scale(x, w) = (x * ((w + 1) >> 1)) >> 7.
const WeighCase kWeighCases[] = {
    {"m 255 weighs 254: white over black gives 253", 2, 0, 255, 255, 0xFFFFFFFF, 0, 0xFDFDFDFD},
    {"m 0 keeps the destination", 2, 0, 255, 0, 0xFFFFFFFF, 0x12345678, 0x12345678},
    {"m 1 also weighs 0", 2, 0, 255, 1, 0xFFFFFFFF, 0x12345678, 0x12345678},
    {"alpha 128 and m 255 weigh 126", 0, 0, 255, 255, 0x80FFFFFF, 0, 0x3F7D7D7D},
    {"the same with the ignore-alpha bit weighs 254", 2, 0, 255, 255, 0x80FFFFFF, 0, 0x7FFDFDFD},
    {"level 128 mode 1 weighs 128", 2, 1, 128, 255, 0xFFFFFFFF, 0, 0x7F7F7F7F},
    {"add weighs 254", 2, 2, 255, 255, 0x40404040, 0x10101010, 0x4F4F4F4F},
    {"subtract weighs 254", 2, 3, 255, 255, 0x40404040, 0x80808080, 0x41414141},
    {"a stored level of 256 counts as 255", 2, 2, 256, 255, 0x40404040, 0x10101010, 0x4F4F4F4F},
};

TEST_F(EffectMask, MaskWeights) {
  for (const WeighCase& c : kWeighCases) {
    for (int slot : {34, 67}) {
      Make(kSrc, 6, 2, c.src);
      Make(kDst, 6, 2, c.dst);
      Make(kMask, 6, 2, static_cast<uint32_t>(c.mask));
      TestChr chr;
      chr.Set(kChrDrawBits, static_cast<int32_t>(c.drawBits));
      chr.Set(kChrBlendMode, c.mode);
      chr.Set(kChrLevel, c.level);
      BltCurChr = chr.rec();
      ASSERT_EQ(MaskCall(slot, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 6, 2}, kMask, {1, 0, 0, 0, 0, 0}), 1);
      for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(kDst, x, 1), c.expected) << c.what << " slot " << slot;
    }
  }
}

TEST_F(EffectMask, ColourStepThenMask) {
  // Brightness 128 toward tone {99, 49, 0}: c = 0xFF4071A3, then m 255 weighs 254.
  Make(kSrc, 2, 1, 0xFF808080);
  Make(kDst, 2, 1, 0);
  Make(kMask, 2, 1, 0xFF);
  TestChr chr;
  chr.Set(kChrDrawBits, 2);
  chr.Set(kChrBrightness, 128);
  BltCurChr = chr.rec();
  const int32_t tone[4] = {99, 49, 0, 0};
  ASSERT_EQ(MaskCall(34, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 2, 1}, kMask, {1}, nullptr, nullptr, 0xFFFFFF, tone), 1);
  // 0xFF * 127 >> 7 = 253, 0x40 -> 63, 0x71 -> 112, 0xA3 -> 161
  EXPECT_EQ(Px(kDst, 0, 0), 0xFD3F70A1u);
}

TEST_F(EffectMask, ThresholdBands) {
  // The mask's blue is the column number; the source and destination differ everywhere.
  Make(kSrc, 40, 1, 0x11223344);
  Make(kMask, 40, 1);
  for (int x = 0; x < 40; ++x) Px(kMask, x, 0) = static_cast<uint32_t>(std::min(x * 7, 255));
  TestChr chr;  // mode 0 with the ignore-alpha bit: selected pixels are copied unchanged
  BltCurChr = chr.rec();
  struct Case {
    int32_t lo, hi, threshold;
  } cases[] = {{10, 20, 256}, {0, 0, 128}, {30, 10, 300}, {-5, 1, 250}, {100, 150, 140}};
  for (const Case& c : cases) {
    Make(kDst, 40, 1, 0);
    ASSERT_EQ(MaskCall(66, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 40, 1}, kMask, {1, 0, 0, 0, c.lo, c.hi, c.threshold}), 1);
    for (int x = 0; x < 40; ++x) {
      const int m = std::min(x * 7, 255);
      const bool drawn = (c.lo <= m && m < c.hi) || m >= c.threshold;
      EXPECT_EQ(Px(kDst, x, 0), drawn ? 0x11223344u : 0u) << "m " << m << " band " << c.lo << "-" << c.hi;
    }
  }
  // With the ignore-alpha bit clear, a selected pixel weighs by its alpha as the copy does.
  chr.Set(kChrDrawBits, 0);
  Make(kSrc, 40, 1, 0x80C86432);
  Make(kDst, 40, 1, 0x40204080);
  ASSERT_EQ(MaskCall(66, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 40, 1}, kMask, {1, 0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(Px(kDst, 3, 0), 0x60745259u);
}

TEST_F(EffectMask, WhereTheMaskIsRead) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(kSrc, 20, 20);
  // Only mask pixel (p5 + 7, p6 + 4) = (9, 7) is set.
  Make(kMask, 30, 30, 0);
  Px(kMask, 9, 7) = 0xFF;
  const DXGLRect clip{0, 0, 20, 20};
  // Clipped by 5 on the left and 3 on top: the mask start moves with the source.
  Make(kDst, 20, 20, 0);
  ASSERT_EQ(MaskCall(67, kDst, {-5, -3, 0, 0}, kSrc, {0, 0, 20, 20}, kMask, {1, 0, 0, 0, 2, 3}, &clip), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // w = 254 on a copy state: scale of each channel by 127 / 128
      EXPECT_EQ(Px(kDst, x, y) != 0, x == 2 && y == 1) << x << "," << y;
    }
  // Unclipped at (10, 10): the same source pixel (7, 4), now at (17, 14).
  Make(kDst, 30, 30, 0);
  const DXGLRect big{0, 0, 30, 30};
  ASSERT_EQ(MaskCall(67, kDst, {10, 10, 0, 0}, kSrc, {0, 0, 20, 20}, kMask, {1, 0, 0, 0, 2, 3}, &big), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) EXPECT_EQ(Px(kDst, x, y) != 0, x == 17 && y == 14) << x << "," << y;
  // The plain mask reads under the source pixel's own co-ordinates.
  Make(kDst, 30, 30, 0);
  ASSERT_EQ(MaskCall(34, kDst, {0, 0, 0, 0}, kSrc, {5, 5, 15, 15}, kMask, {1}, &big), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) EXPECT_EQ(Px(kDst, x, y) != 0, x == 4 && y == 2) << x << "," << y;
}

TEST_F(EffectMask, KeysMissingSurfacesAndSmallMasks) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(kSrc, 10, 10);
  Make(kMask, 10, 10, 0xFF);
  Make(kDst, 10, 10, 5);
  // A keyed source pixel is never drawn, whatever its mask value.
  for (int slot : {34, 66, 67}) {
    ASSERT_EQ(MaskCall(slot, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 10, 10}, kMask, {1, 0, 0, 0, 0, 0, 0}, nullptr,
                       nullptr, Coord(4, 4)),
              1);
    EXPECT_EQ(Px(kDst, 4, 4), 5u) << slot;
    EXPECT_NE(Px(kDst, 5, 4), 5u) << slot;
  }
  // A mask slot without a surface, or outside the table: 0, nothing drawn.
  for (int slot : {34, 66, 67}) {
    for (int32_t mask : {7, -1, 1008, INT32_MAX, INT32_MIN}) {
      Make(kDst, 10, 10, 5);
      EXPECT_EQ(MaskCall(slot, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 10, 10}, mask, {1}), 0) << slot << " " << mask;
      EXPECT_EQ(Px(kDst, 3, 3), 5u);
    }
    // Clipped away: 1 before any surface is looked at.
    const DXGLRect away{50, 50, 60, 60};
    EXPECT_EQ(MaskCall(slot, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 10, 10}, 7, {1}, &away), 1);
  }
  // Pixels without a mask pixel under them are left alone.
  Make(kMask, 4, 3, 0xFF);
  Make(kDst, 10, 10, 5);
  ASSERT_EQ(MaskCall(34, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 10, 10}, kMask, {1}), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Px(kDst, x, y) != 5u, x < 4 && y < 3) << x << "," << y;
  Make(kDst, 10, 10, 5);
  ASSERT_EQ(MaskCall(67, kDst, {0, 0, 0, 0}, kSrc, {0, 0, 10, 10}, kMask, {1, 0, 0, 0, -2, 1}), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Px(kDst, x, y) != 5u, x >= 2 && x < 6 && y < 2) << x << "," << y;
}

// The four-pixel loop against the one-pixel loop: random states, factors,
// widths 1-17 and starting columns, the same pixels bit for bit.
TEST_F(EffectMask, LanesMatchTheScalarLoop) {
  if (BltSimdBest() == BltSimd::kScalar) GTEST_SKIP();
  std::mt19937 rng(23);
  Make(kSrc, 24, 3);
  Make(kMask, 24, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 24; ++x) {
      Px(kSrc, x, y) = static_cast<uint32_t>(rng());
      Px(kMask, x, y) = static_cast<uint32_t>(rng());
    }
  auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
  for (int iter = 0; iter < 3000; ++iter) {
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(rng() & 2));
    chr.Set(kChrBlendMode, static_cast<int32_t>(rng() % 5));
    chr.Set(kChrLevel, rng() % 3 ? static_cast<int32_t>(rng() % 257) : 256);
    BltCurChr = chr.rec();
    const int32_t x0 = static_cast<int32_t>(rng() % 6), w = 1 + static_cast<int32_t>(rng() % 17);
    const std::initializer_list<int32_t> prm = {r(9), r(9), r(9), r(700), r(8), r(8)};
    const int32_t dstX = static_cast<int32_t>(rng() % 4);
    const int slot = rng() % 2 ? 34 : 67;
    uint32_t fill = static_cast<uint32_t>(rng());
    BltSetSimd(BltSimd::kScalar);
    Make(kDst, 24, 3, fill);
    ASSERT_EQ(MaskCall(slot, kDst, {dstX, 0, 0, 0}, kSrc, {x0, 0, x0 + w, 3}, kMask, prm), 1);
    std::vector<uint32_t> want(24 * 3);
    for (int i = 0; i < 72; ++i) want[i] = Px(kDst, i % 24, i / 24);
    BltSetSimd(BltSimdBest());
    Make(kDst, 24, 3, fill);
    ASSERT_EQ(MaskCall(slot, kDst, {dstX, 0, 0, 0}, kSrc, {x0, 0, x0 + w, 3}, kMask, prm), 1);
    for (int i = 0; i < 72; ++i) ASSERT_EQ(Px(kDst, i % 24, i / 24), want[i]) << iter << " at " << i;
  }
}

// Random draws through all three: nothing outside the clip (cut to the
// surface) changes, and every read stays inside the three surfaces.
TEST_F(EffectMask, RandomDrawsStayInside) {
  std::mt19937 rng(5);
  MakeCoords(kSrc, 23, 17);
  Make(kMask, 13, 19);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 13; ++x) Px(kMask, x, y) = static_cast<uint32_t>(rng());
  auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
  int changedDraws = 0;
  for (int iter = 0; iter < 1500; ++iter) {
    Make(kDst, 21, 15, 0x5A5A5A5A);
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(rng() & 3));
    chr.Set(kChrBlendMode, r(6));
    chr.Set(kChrLevel, rng() % 2 ? 256 : r(600));
    chr.Set(kChrBrightness, rng() % 2 ? 255 : r(600));
    BltCurChr = chr.rec();
    const DXGLRect clip{r(20), r(20), 10 + r(30), 8 + r(20)};
    const DXGLRect srcClip{r(20), r(20), 12 + r(30), 9 + r(20)};
    const bool useClip = rng() % 3 != 0;
    static const int kSlots[] = {34, 66, 67};
    const int slot = kSlots[rng() % 3];
    const int32_t tone[4] = {r(600), r(600), r(600), r(100)};
    const int32_t dst = rng() % 5 == 0 ? kSrc : kDst;  // now and then onto the source itself
    ASSERT_EQ(MaskCall(slot, dst, {r(30), r(20), 0, 0}, kSrc, {r(16), r(12), 20 + r(20), 15 + r(16)}, kMask,
                       {r(8), r(8), r(8), r(600), r(40), r(40), r(600)}, useClip ? &clip : nullptr,
                       rng() % 2 ? &srcClip : nullptr, rng() % 3 ? 0xFFFFFF : Coord(r(10) + 5, r(10) + 5), tone),
              1);
    if (dst == kSrc) {
      MakeCoords(kSrc, 23, 17);
      continue;
    }
    bool changed = false;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 21; ++x) {
        const bool inClip = !useClip || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
        changed |= Px(kDst, x, y) != 0x5A5A5A5Au;
        if (!inClip) {
          ASSERT_EQ(Px(kDst, x, y), 0x5A5A5A5Au) << iter;
        }
      }
    changedDraws += changed;
  }
  EXPECT_GT(changedDraws, 100);
}

}  // namespace
