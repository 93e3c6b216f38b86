// The pixel arithmetic: a table of hand-computed pixels, and the SIMD loops
// against the scalar ones.
#include <random>
#include <vector>

#include "graphics/kernels/pixel_math.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

struct PixelCase {
  const char* what;
  uint32_t src, dst;
  uint32_t drawBits;
  int32_t mode, level, brightness;
  int32_t tone[4];
  uint32_t key;
  uint32_t expected;
};

// Expected values are worked out by hand from scale(x, w) = (x * ((w + 1) >> 1)) >> 7.
const PixelCase kPixelCases[] = {
    {"copy state writes all four bytes", 0x80FF00FF, 0x12345678, 0x10003, 0, 255, 255, {}, 0xFFFFFF, 0x80FF00FF},
    {"key equal in all 32 bits is skipped", 0x00FF00FF, 0x12345678, 0x10003, 0, 255, 255, {}, 0xFF00FF, 0x12345678},
    {"key differing only in alpha is drawn", 0xFFFF00FF, 0x12345678, 0x10003, 0, 255, 255, {}, 0xFF00FF, 0xFFFF00FF},
    {"mode 0 alpha 0 keeps d", 0x00FFFFFF, 0x11223344, 0, 0, 255, 255, {}, 0xFFFFFF, 0x11223344},
    {"mode 0 alpha 255 writes c", 0xFF102030, 0x11223344, 0, 0, 255, 255, {}, 0xFFFFFF, 0xFF102030},
    {"mode 0 alpha 128 halves both", 0x80C86432, 0x40204080, 0, 0, 255, 255, {}, 0xFFFFFF, 0x60745259},
    {"mode 1 at level 255 is mode 0", 0x80C86432, 0x40204080, 0, 1, 255, 255, {}, 0xFFFFFF, 0x60745259},
    {"mode 1 at stored 256 is mode 0", 0x80C86432, 0x40204080, 0, 1, 256, 255, {}, 0xFFFFFF, 0x60745259},
    {"mode 1 level 100 weighs 100", 0xFFFFFFFF, 0x000000FF, 0, 1, 100, 255, {}, 0xFFFFFF, 0x636363FE},
    {"mode 1 ignore-alpha weighs the level", 0x00FFFFFF, 0x00000000, 2, 1, 100, 255, {}, 0xFFFFFF, 0x00636363},
    {"mode 2 opaque at 255 weighs 254", 0xFF8040C8, 0x10C0A0F0, 0, 2, 255, 255, {}, 0xFFFFFF, 0xFFFFDFFF},
    {"mode 2 level 128 weighs 128", 0xFFFFFFFF, 0x10203040, 0, 2, 128, 255, {}, 0xFFFFFF, 0x8F9FAFBF},
    {"mode 3 ignore-alpha saturates at 0", 0xC8C8C8C8, 0x64646464, 2, 3, 255, 255, {}, 0xFFFFFF, 0x00000000},
    {"mode 3 ignore-alpha subtracts c", 0x10203040, 0x80808080, 2, 3, 255, 255, {}, 0xFFFFFF, 0x70605040},
    {"mode 3 opaque at 255 weighs 254", 0xFF404040, 0xFF808080, 0, 3, 255, 255, {}, 0xFFFFFF, 0x02414141},
    {"brightness 0 blackens, alpha kept", 0x80FFFFFF, 0x12345678, 2, 0, 255, 0, {}, 0xFFFFFF, 0x80000000},
    {"brightness 128 toward a tone", 0xFF808080, 0x12345678, 2, 0, 255, 128, {99, 49, 0, 0}, 0xFFFFFF, 0xFF4071A3},
    {"tone saturates, low 16 bits signed", 0xFF808080, 0, 2, 0, 255, 0, {300, 0x1FFFF, 0x10007, 0}, 0xFFFFFF,
     0xFF0700FF},
    {"tone on alpha", 0xC8000000, 0, 2, 0, 255, 254, {0, 0, 0, -100}, 0xFFFFFF, 0x64000000},
    {"key tested before the colour step", 0xFF808080, 0x12345678, 2, 0, 255, 0, {}, 0xFF808080, 0x12345678},
    {"level below 0 clamps to 0", 0xFFFFFFFF, 0x12345678, 2, 1, -5, 255, {}, 0xFFFFFF, 0x12345678},
    {"level above 255 clamps to 255", 0x01010101, 0x10101010, 2, 2, 300, 255, {}, 0xFFFFFF, 0x11111111},
    {"brightness above 255 means no step", 0xFF808080, 0, 2, 0, 255, 300, {50, 50, 50, 0}, 0xFFFFFF, 0xFF808080},
    {"brightness below 0 clamps to 0", 0xFF808080, 0, 2, 0, 255, -10, {}, 0xFFFFFF, 0xFF000000},
    {"unknown mode acts as 0 at level 255", 0x11223344, 0x55667788, 2, 7, 10, 255, {}, 0xFFFFFF, 0x11223344},
};

class PixelTableTest : public KernelTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelTableTest, OnePixel) {
  const PixelCase& c = GetParam();
  for (BltSimd level : {BltSimd::kScalar, BltSimd::kSse2, BltSimd::kAvx2}) {
    if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) continue;
    BltSetSimd(level);
    // Nine pixels, so the SIMD loops see the case in full vectors and in the tail.
    Make(1, 9, 1, c.src);
    Make(2, 9, 1, c.dst);
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(c.drawBits));
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    BltCurChr = chr.rec();
    EXPECT_EQ(Draw(0, 2, {0, 0, 0, 0}, 1, {0, 0, 9, 1}, nullptr, nullptr, c.key, nullptr, c.tone), 1);
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(Px(2, x, 0), c.expected) << c.what << " at " << x << " level " << static_cast<int>(level);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PixelTableTest, ::testing::ValuesIn(kPixelCases));

TEST(PixelState, DerivedValues) {
  // Mode 1 at 255 counts as mode 0; modes outside 1-3 force the level to 255.
  EXPECT_EQ(BltMakePixelState(0, 255, 256, 1, nullptr, 0xFFFFFF).mode, 0);
  BltPixelState other = BltMakePixelState(0, 255, 10, 9, nullptr, 0xFFFFFF);
  EXPECT_EQ(other.mode, 0);
  EXPECT_EQ(other.level, 255);
  BltPixelState add = BltMakePixelState(0, 100, 10, 2, nullptr, 0xFFFFFF);
  EXPECT_EQ(add.mode, 2);
  EXPECT_EQ(add.level, 10);
  EXPECT_EQ(add.factor, 50);
  EXPECT_TRUE(add.colourStep);
  EXPECT_FALSE(add.keyed);
  EXPECT_EQ(BltScaleChannel(255, 255), 255);
  EXPECT_EQ(BltScaleChannel(255, 0), 0);
}

// Every state the row loops specialise for, with levels, brightnesses and
// tones that reach the edges of the arithmetic.
std::vector<BltPixelState> SweepStates(bool wide) {
  std::vector<BltPixelState> out;
  const std::vector<int32_t> levels = wide ? std::vector<int32_t>{0, 1, 127, 128, 200, 254, 255}
                                           : std::vector<int32_t>{0, 128, 254, 255};
  const std::vector<int32_t> brightness = wide ? std::vector<int32_t>{0, 1, 128, 254, 255}
                                               : std::vector<int32_t>{0, 128, 255};
  const int32_t tones[][4] = {{0, 0, 0, 0}, {300, -300, 32767, -32768}, {99, 49, -3, 0}, {5, 5, 5, -20}};
  const int toneCount = wide ? 4 : 2;
  for (uint32_t bits : {0u, 2u})
    for (int mode = 0; mode < 4; ++mode)
      for (int32_t l : levels)
        for (int32_t b : brightness)
          for (int ti = 0; ti < toneCount; ++ti) {
            const int32_t* t = tones[ti];
            if (b == 255 && ti != 0) continue;
            for (uint32_t key : {0xFFFFFFu, 0x80402010u}) out.push_back(BltMakePixelState(bits, b, l, mode, t, key));
          }
  return out;
}

// Each (channel value, alpha) pair over several destinations, and each
// (channel value, destination) pair over several alphas, for every state,
// against the scalar loop.
TEST(PixelSimd, ExhaustivePerChannel) {
  std::vector<uint32_t> src(65536 * 2), dst0(65536 * 2);
  for (int i = 0; i < 65536; ++i) {
    uint32_t c = i & 0xFF, a = i >> 8, d = i >> 8;
    const uint32_t fixedDst[] = {0x00000000, 0xFFFFFFFF, 0x807F0180, 0x01FE7F80};
    src[i] = a << 24 | c << 16 | (255 - c) << 8 | c;
    dst0[i] = fixedDst[i & 3];
    const uint32_t alphas[] = {0, 1, 128, 255};
    src[65536 + i] = alphas[(i >> 3) & 3] << 24 | c << 16 | (255 - c) << 8 | c;
    dst0[65536 + i] = d << 24 | d << 16 | (255 - d) << 8 | d;
  }
  src[100] = 0x80402010;  // one key hit
  const int n = static_cast<int>(src.size());
  std::vector<uint32_t> want(n), got(n);
  for (const BltPixelState& st : SweepStates(false)) {
    want = dst0;
    kBltRowsScalar[BltRowIndex(st)](want.data(), src.data(), n, st);
    for (BltSimd level : {BltSimd::kSse2, BltSimd::kAvx2}) {
      if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) continue;
      got = dst0;
      BltRowForLevel(st, level)(got.data(), src.data(), n, st);
      ASSERT_EQ(got, want) << "row " << BltRowIndex(st) << " level " << st.level << " factor " << st.factor
                           << " simd " << static_cast<int>(level);
    }
  }
}

// The blend that works two channels per multiply against the rule written
// out channel by channel, over every weight and source channel value and a
// spread of destination values, in every mode.
TEST(PixelMath, BlendMatchesChannelRule) {
  auto rule = [](int mode, uint32_t c, uint32_t d, int w) {
    uint32_t r = 0;
    for (int ch = 0; ch < 4; ++ch) {
      int cc = static_cast<int>((c >> (8 * ch)) & 0xFF), dc = static_cast<int>((d >> (8 * ch)) & 0xFF);
      int v = mode == 2   ? dc + BltScaleChannel(cc, w)
              : mode == 3 ? dc - BltScaleChannel(cc, w)
                          : BltScaleChannel(cc, w) + BltScaleChannel(dc, 255 - w);
      r |= static_cast<uint32_t>(BltClamp8(v)) << (8 * ch);
    }
    return r;
  };
  for (int mode = 0; mode < 4; ++mode) {
    BltPixelState st;
    st.mode = mode;
    for (int w = 0; w < 256; ++w) {
      for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t y = 0; y < 256; y += 3) {
          const uint32_t c = x << 24 | (255 - x) << 16 | (x ^ 0x5A) << 8 | x;
          const uint32_t d = (255 - y) << 24 | y << 16 | y << 8 | (y ^ 0xA5);
          ASSERT_EQ(BltBlend(c, d, w, st), rule(mode, c, d, w)) << "mode " << mode << " w " << w << " x " << x;
        }
      }
    }
  }
}

// The scalar loop itself against the one-pixel rule, over the same sweep.
TEST(PixelSimd, ScalarLoopMatchesPixelRule) {
  std::mt19937 rng(7);
  for (const BltPixelState& st : SweepStates(true)) {
    uint32_t s[16], d[16], want[16];
    for (int i = 0; i < 16; ++i) {
      s[i] = rng();
      d[i] = rng();
    }
    s[3] = st.key;
    for (int i = 0; i < 16; ++i) want[i] = (st.keyed && s[i] == st.key) ? d[i] : BltPixel(s[i], d[i], st);
    kBltRowsScalar[BltRowIndex(st)](d, s, 16, st);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(d[i], want[i]);
  }
}

// Whole rows of widths 1-17 at misaligned starts, random pixels and states.
TEST(PixelSimd, RandomRowsMisaligned) {
  std::mt19937 rng(12345);
  const std::vector<BltPixelState> states = SweepStates(true);
  std::vector<uint32_t> src(64), dst0(64), want(64), got(64);
  for (int iter = 0; iter < 20000; ++iter) {
    const BltPixelState& st = states[rng() % states.size()];
    const int width = 1 + static_cast<int>(rng() % 17);
    const int so = static_cast<int>(rng() % 8), doff = static_cast<int>(rng() % 8);
    for (auto& p : src) {
      // Alphas at 0 and 255 often, so the fast paths are crossed too.
      uint32_t r = rng();
      uint32_t a = (r & 3) == 0 ? 0 : ((r & 3) == 1 ? 255 : (r >> 24));
      p = (rng() & 0xFFFFFF) | a << 24;
      if ((r & 0x300) == 0) p = st.key;
    }
    for (auto& p : dst0) p = rng();
    want = dst0;
    kBltRowsScalar[BltRowIndex(st)](want.data() + doff, src.data() + so, width, st);
    for (BltSimd level : {BltSimd::kSse2, BltSimd::kAvx2}) {
      if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) continue;
      got = dst0;
      BltRowForLevel(st, level)(got.data() + doff, src.data() + so, width, st);
      ASSERT_EQ(got, want) << "width " << width << " row " << BltRowIndex(st);
    }
  }
}

// A run over the same memory as its source, the source a few pixels before
// or after it and the run starting off a vector boundary, gives the
// pixel-by-pixel result in every form.
TEST(PixelSimd, OverlapKeepsSequentialResult) {
  for (int shift = -9; shift <= 9; ++shift) {
    if (shift == 0) continue;
    for (int mode : {0, 2}) {
      BltPixelState st = BltMakePixelState(2, 255, 100, mode, nullptr, 0xFFFFFF);
      std::vector<uint32_t> base(48);
      for (int i = 0; i < 48; ++i) base[i] = 0x01010101u * static_cast<uint32_t>(i);
      const int d0 = 10 + shift, s0 = 10;  // the run's first pixel and its source's
      std::vector<uint32_t> want = base;
      for (int i = 0; i < 27; ++i) want[d0 + i] = BltPixel(want[s0 + i], want[d0 + i], st);
      for (BltSimd level : {BltSimd::kScalar, BltSimd::kSse2, BltSimd::kAvx2}) {
        if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) continue;
        std::vector<uint32_t> got = base;
        BltRowForLevel(st, level)(got.data() + d0, got.data() + s0, 27, st);
        ASSERT_EQ(got, want) << "shift " << shift << " mode " << mode;
      }
    }
  }
}

}  // namespace
