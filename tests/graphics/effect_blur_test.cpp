// The horizontal blur effect: the recursive filter's passes, its lead-in,
// its own weight rule, and its hand-over to the plain kernel.
#include <random>
#include <vector>

#include "graphics/kernels/hblur.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kBlurSlot = 24 + kBltEffectBase;

class EffectBlur : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    BlurReset();
  }
  void TearDown() override {
    BlurReset();
    KernelTest::TearDown();
  }
  // p2 the left-to-right decay, p3 the right-to-left one.
  static int32_t Blur(int dst, DXGLRect d, int src, DXGLRect s, const DXGLRect* clip, const DXGLRect* srcClip,
                      int32_t p2, int32_t p3, uint32_t key = 0xFFFFFF, const int32_t* tone = nullptr) {
    int32_t p[18] = {};
    p[1] = p2;
    p[2] = p3;
    return Draw(kBlurSlot, dst, d, src, s, clip, srcClip, key, p, tone);
  }
  // Blurs row `values` (grey levels, opaque) with the ignore-alpha bit set and
  // gives the drawn grey levels.
  std::vector<int> BlurGreys(const std::vector<int>& values, int32_t p2, int32_t p3) {
    TestChr chr;
    BltCurChr = chr.rec();
    const int w = static_cast<int>(values.size());
    Make(1, w, 1);
    for (int x = 0; x < w; ++x) Px(1, x, 0) = 0xFF000000u | static_cast<uint32_t>(values[x]) * 0x010101u;
    Make(2, w, 1, 0);
    const DXGLRect clip{0, 0, w, 1};
    EXPECT_EQ(Blur(2, {0, 0, 0, 0}, 1, {0, 0, w, 1}, &clip, &clip, p2, p3), 1);
    std::vector<int> out(w);
    for (int x = 0; x < w; ++x) {
      out[x] = static_cast<int>(Px(2, x, 0) & 0xFF);
      EXPECT_EQ(Px(2, x, 0), 0xFF000000u | static_cast<uint32_t>(out[x]) * 0x010101u) << "grey in, grey out at " << x;
    }
    return out;
  }
};

TEST_F(EffectBlur, LeadTableIsBuiltOnTheFirstBlur) {
  EXPECT_EQ(BlurLeadReady, 0);
  BlurGreys({1, 2, 3}, 0, 0);  // neither pass: the plain kernel, no table
  EXPECT_EQ(BlurLeadReady, 0);
  BlurGreys({1, 2, 3}, 5, 0);
  EXPECT_EQ(BlurLeadReady, kBlurLeadBuilt);
  struct Case {
    int k, lead;
  } cases[] = {{0, 0}, {1, 0}, {1024, 0}, {1800, 1}, {1900, 2}, {2000, 8}, {2040, 51}, {2047, 415}};
  for (const Case& c : cases) EXPECT_EQ(BlurLeadTable[c.k], c.lead) << c.k;
}

// Hand-worked: decay 1024 keeps half of the running value per pixel.
TEST_F(EffectBlur, TrailsRunWithThePass) {
  std::vector<int> row(16, 0);
  row[5] = 255;
  EXPECT_EQ(BlurGreys(row, 1024, 0), (std::vector<int>{0, 0, 0, 0, 0, 127, 63, 31, 15, 7, 3, 1, 0, 0, 0, 0}));
  EXPECT_EQ(BlurGreys(row, 0, 1024), (std::vector<int>{3, 7, 15, 31, 63, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Both passes (lead-in 0 at this decay): each half, summed.
  EXPECT_EQ(BlurGreys(row, 1024, 1024), (std::vector<int>{1, 3, 7, 15, 31, 127, 31, 15, 7, 3, 1, 0, 0, 0, 0, 0}));
  // Decays from 2048 up act as 2047; 2046 is another filter.
  std::mt19937 rng(5);
  std::vector<int> noise(64);
  for (int& v : noise) v = static_cast<int>(rng() % 256);
  EXPECT_EQ(BlurGreys(noise, 4000, 0), BlurGreys(noise, 2047, 0));
  EXPECT_EQ(BlurGreys(noise, 300, 2048), BlurGreys(noise, 300, 2047));
  EXPECT_NE(BlurGreys(noise, 2046, 0), BlurGreys(noise, 2047, 0));
  // Right to left alone leaves each row's rightmost pixel as it was.
  EXPECT_EQ(BlurGreys(noise, 0, 1500).back(), noise.back());
  EXPECT_EQ(BlurGreys(noise, 1500, 0).front(), noise.front());
}

TEST_F(EffectBlur, EvenRowsSymmetryAndNarrowLayers) {
  // A row of one colour stays that colour in every pass kind.
  for (auto [p2, p3] : {std::pair{700, 0}, {0, 700}, {2000, 2000}, {4000, 1}})
    EXPECT_EQ(BlurGreys(std::vector<int>(40, 77), p2, p3), std::vector<int>(40, 77)) << p2 << "," << p3;
  // Both passes at 2000 (lead-in 8): a symmetric row gives a symmetric result.
  std::vector<int> row = {0, 10, 200, 30, 255, 4, 4, 90, 90, 4, 4, 255, 30, 200, 10, 0};
  const std::vector<int> out = BlurGreys(row, 2000, 2000);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], out[out.size() - 1 - i]) << i;
  EXPECT_NE(out, row);
  // A layer one pixel wide draws its pixel unchanged (the lead-in is cut to 0);
  // narrow rows with long lead-ins read only their own pixels.
  EXPECT_EQ(BlurGreys({123}, 2047, 2047), std::vector<int>{123});
  for (int w = 2; w < 10; ++w) EXPECT_EQ(BlurGreys(std::vector<int>(w, 9), 2047, 2040), std::vector<int>(w, 9));
}

TEST_F(EffectBlur, NoPassIsThePlainKernelWithoutAKey) {
  std::mt19937 rng(9);
  TestChr chr;
  chr.Set(kChrDrawBits, 0);
  chr.Set(kChrBlendMode, 1);
  chr.Set(kChrLevel, 140);
  chr.Set(kChrBrightness, 200);
  BltCurChr = chr.rec();
  Make(1, 30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) Px(1, x, y) = rng();
  Make(2, 30, 20, 0x80808080);
  Make(3, 30, 20, 0x80808080);
  const DXGLRect clip{2, 3, 27, 18};
  const int32_t tone[4] = {10, 20, 30, 0};
  EXPECT_EQ(Blur(2, {1, 1, 0, 0}, 1, {0, 0, 30, 20}, &clip, nullptr, 0, -5, Px(1, 4, 4), tone), 1);
  EXPECT_EQ(Draw(0, 3, {1, 1, 0, 0}, 1, {0, 0, 30, 20}, &clip, nullptr, 0xFFFFFF, nullptr, tone), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(Px(2, x, y), Px(3, x, y)) << x << "," << y;
}

// The drawn pixel: w = (A x (level + 1)) >> 8 in every mode. Rows of one
// colour pass the filter unchanged, so each case is worked by hand.
TEST_F(EffectBlur, WeightRuleOfTheBlur) {
  struct Case {
    const char* what;
    uint32_t drawBits;
    int32_t mode, level, brightness;
    int32_t toneA;
    uint32_t src, dst, want;
  } cases[] = {
      {"add at level 255 weighs 255, not 254", 0, 2, 255, 255, 0, 0xFF102030, 0x10101010, 0xFF203040},
      {"subtract, alpha 128 at level 127 weighs 64", 0, 3, 127, 255, 0, 0x80FF8040, 0xFFFFFFFF, 0xDFC0DFEF},
      {"mix by level", 0, 1, 100, 255, 0, 0xC0804020, 0x40404040, 0x66534036},
      {"ignore-alpha bit: alpha becomes 255", 2, 0, 255, 255, 0, 0x40123456, 0x00000000, 0xFF123456},
      {"ignore-alpha bit, a tone lowering alpha, mode 1", 2, 1, 200, 254, -55, 0x00808080, 0x00000000, 0x7B4E4E4E},
  };
  for (const Case& c : cases) {
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(c.drawBits));
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    BltCurChr = chr.rec();
    const int32_t tone[4] = {0, 0, 0, c.toneA};
    for (BltSimd simd : {BltSimd::kScalar, BltSimdBest()}) {
      BltSetSimd(simd);
      Make(1, 12, 3, c.src);
      Make(2, 12, 3, c.dst);
      const DXGLRect clip{0, 0, 12, 3};
      for (auto [p2, p3] : {std::pair{600, 0}, {0, 600}, {1900, 1900}}) {
        Make(2, 12, 3, c.dst);
        EXPECT_EQ(Blur(2, {0, 0, 0, 0}, 1, {0, 0, 12, 3}, &clip, &clip, p2, p3, 0xFFFFFF, tone), 1);
        for (int x = 0; x < 12; ++x) ASSERT_EQ(Px(2, x, 1), c.want) << c.what << " at " << x;
      }
    }
  }
}

// The vector forms (two rows at a time through the filter, the plain row
// loops where they serve) give the scalar form's pixels, for every pass kind,
// odd row counts and narrow layers.
TEST_F(EffectBlur, SimdFormsMatchTheScalarForm) {
  if (BltSimdBest() == BltSimd::kScalar) GTEST_SKIP() << "no vector forms on this processor";
  std::mt19937 rng(21);
  Make(1, 100, 31);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 100; ++x) Px(1, x, y) = rng();
  struct State {
    uint32_t drawBits;
    int32_t mode, level, brightness;
  } states[] = {{0x10003, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 100}, {2, 2, 130, 255}, {2, 3, 60, 180},
                {0, 1, 77, 255}};
  struct Layer {
    DXGLRect s;
    int32_t p2, p3;
  } layers[] = {{{0, 0, 100, 31}, 1700, 1200}, {{0, 0, 100, 30}, 2047, 0}, {{3, 1, 90, 28}, 0, 900},
                {{5, 0, 6, 31}, 2047, 2047}, {{10, 3, 12, 4}, 2000, 2000}, {{0, 0, 100, 31}, 1, 4000}};
  for (const State& c : states) {
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(c.drawBits));
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    BltCurChr = chr.rec();
    const int32_t tone[4] = {7, 0, -7, 9};
    const DXGLRect clip{1, 0, 97, 31};
    for (const Layer& l : layers) {
      BltSetSimd(BltSimd::kScalar);
      Make(2, 100, 31, 0x20406080);
      EXPECT_EQ(Blur(2, {-3, 0, 0, 0}, 1, l.s, &clip, nullptr, l.p2, l.p3, 0xFFFFFF, tone), 1);
      for (BltSimd simd : {BltSimd::kSse2, BltSimd::kAvx2}) {
        if (simd > BltSimdBest()) continue;
        BltSetSimd(simd);
        Make(3, 100, 31, 0x20406080);
        EXPECT_EQ(Blur(3, {-3, 0, 0, 0}, 1, l.s, &clip, nullptr, l.p2, l.p3, 0xFFFFFF, tone), 1);
        for (int y = 0; y < 31; ++y)
          for (int x = 0; x < 100; ++x)
            ASSERT_EQ(Px(2, x, y), Px(3, x, y)) << "form " << static_cast<int>(simd) << ", mode " << c.mode
                                                << ", decays " << l.p2 << "/" << l.p3 << " at " << x << "," << y;
      }
    }
  }
}

// Hostile rectangles, clips and decays under the sanitizers: nothing outside
// the clip changes and the call always ends.
TEST_F(EffectBlur, RandomCallsStayInside) {
  std::mt19937 rng(33);
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 24, 18);
  const int32_t decays[] = {INT32_MIN, -1, 0, 1, 1000, 2047, 2048, INT32_MAX};
  for (int iter = 0; iter < 400; ++iter) {
    Make(2, 30, 20, 0);
    auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
    const DXGLRect s{r(10), r(10), 10 + r(40), 8 + r(30)};
    const DXGLRect clip{r(10) + 5, r(10) + 5, 30 - r(10) - 5, 20 - r(10) - 5};
    const DXGLRect srcClip{r(60), r(60), r(60), r(60)};
    ASSERT_EQ(Blur(2, {r(40), r(40), 0, 0}, 1, s, &clip, rng() % 2 ? &srcClip : nullptr, decays[rng() % 8],
                   decays[rng() % 8]),
              1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        if (Px(2, x, y) != 0) {
          ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) << iter;
        }
  }
  const DXGLRect clip{0, 0, 30, 20};
  EXPECT_EQ(Blur(9, {0, 0, 0, 0}, 1, {0, 0, 10, 10}, &clip, nullptr, 100, 100), 0);
  EXPECT_EQ(Blur(2, {0, 0, 0, 0}, 9, {0, 0, 10, 10}, &clip, nullptr, 100, 100), 0);
}

}  // namespace
