// The half-size effect: hand-computed 2x2 means, keyed pixels standing in for
// the destination, the quarter copy for text drawn at its size, and the SSE2
// rows against the scalar rows.
#include <random>
#include <vector>

#include "graphics/kernels/halfsize.h"
#include "tests/graphics/kernels_fixture.h"
#include "text/message_window.h"

namespace {

constexpr int kHalfSlot = 18 + kBltEffectBase;

class HalfSize : public KernelTest {
 protected:
  void TearDown() override {
    TextNoSuperSample = 0;
    KernelTest::TearDown();
  }
};

TEST_F(HalfSize, MeansOfFourPixels) {
  struct Case {
    uint32_t p[4];  // top-left, top-right, bottom-left, bottom-right
    uint32_t dst, key, expected;
  } cases[] = {
      // No key: each channel the truncated mean, alpha 255 whatever the source's.
      {{0x00010203, 0x10020304, 0x20020304, 0x30020304}, 0x12345678, 0xFFFFFF, 0xFF010203},
      {{0xFF0000FF, 0xFF0000FE, 0xFF0000FE, 0xFF0000FE}, 0, 0xFFFFFF, 0xFF0000FE},
      // Three keyed (compared with alpha 255): (q + 3d) / 4.
      {{0x00FF00FF, 0x80402010, 0xFFFF00FF, 0x00FF00FF}, 0x20406080, 0xFFFF00FF, 0x57405064},
      // All keyed: the destination stays.
      {{0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0xFFFF00FF}, 0x20406080, 0xFFFF00FF, 0x20406080},
      // A key whose alpha is not 255 never matches.
      {{0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF}, 0x20406080, 0x00FF00FF, 0xFFFF00FF},
  };
  for (const Case& c : cases) {
    Make(1, 2, 2);
    Make(2, 3, 3, 0x77777777);
    Px(1, 0, 0) = c.p[0];
    Px(1, 1, 0) = c.p[1];
    Px(1, 0, 1) = c.p[2];
    Px(1, 1, 1) = c.p[3];
    Px(2, 1, 1) = c.dst;
    const DXGLRect clip{0, 0, 3, 3};
    ASSERT_EQ(Draw(kHalfSlot, 2, {1, 1, 0, 0}, 1, {0, 0, 2, 2}, &clip, nullptr, c.key), 1);
    EXPECT_EQ(Px(2, 1, 1), c.expected) << std::hex << c.expected;
    EXPECT_EQ(Px(2, 0, 0), 0x77777777u);
    EXPECT_EQ(Px(2, 2, 1), 0x77777777u);
  }
}

TEST_F(HalfSize, GeometryClipAndTheQuarterCopy) {
  MakeCoords(1, 12, 8);
  Make(2, 8, 8, 0);
  // Grey blocks: every block's mean equals its top-left pixel's low bits only
  // where the block is uniform, so draw coordinates from a 2x-upscaled picture.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) Px(1, x, y) = 0xFF000000u | (y / 2) << 8 | (x / 2);
  const DXGLRect clip{1, 0, 8, 8};
  // A 5-wide source draws 2 columns; the clip cuts destination column 0 and
  // the walk keeps its place.
  ASSERT_EQ(Draw(kHalfSlot, 2, {0, 1, 0, 0}, 1, {2, 2, 7, 6}, &clip, nullptr), 1);
  EXPECT_EQ(Px(2, 0, 1), 0u);
  EXPECT_EQ(Px(2, 1, 1), 0xFF000102u);  // block at source (4, 2)
  EXPECT_EQ(Px(2, 1, 2), 0xFF000202u);
  EXPECT_EQ(Px(2, 2, 1), 0u);
  EXPECT_EQ(Px(2, 1, 3), 0u);
  // Text drawn at its size: the top-left quarter copied through BltCopy.
  MakeCoords(1, 12, 8);
  Make(2, 8, 8, 0);
  TextNoSuperSample = 1;
  BltUseDefaultState();
  ASSERT_EQ(Draw(kHalfSlot, 2, {3, 3, 0, 0}, 1, {2, 1, 7, 6}, &clip, nullptr), 1);
  EXPECT_EQ(Px(2, 3, 3), Coord(2, 1));
  EXPECT_EQ(Px(2, 4, 4), Coord(3, 2));
  EXPECT_EQ(Px(2, 5, 3), 0u);
  EXPECT_EQ(Px(2, 3, 5), 0u);
}

TEST_F(HalfSize, SourceBeyondItsSurfaceCountsAsKeyed) {
  Make(1, 4, 4, 0xFF404040);
  Make(2, 4, 4, 0x00000000);
  // The source rectangle starts one column left of the surface: the first
  // block has two pixels outside, which bring the destination's value.
  const DXGLRect clip{0, 0, 4, 4};
  ASSERT_EQ(Draw(kHalfSlot, 2, {0, 0, 0, 0}, 1, {-1, 0, 7, 2}, &clip, nullptr), 1);
  EXPECT_EQ(Px(2, 0, 0), 0x7F202020u);
  EXPECT_EQ(Px(2, 1, 0), 0xFF404040u);
  EXPECT_EQ(Px(2, 2, 0), 0x7F202020u);  // columns 3 and 4: the last half outside
  EXPECT_EQ(Px(2, 3, 0), 0u);           // wholly outside: untouched
  // Empty slots give 0 once something is visible; a clipped-away draw gives 1.
  EXPECT_EQ(Draw(kHalfSlot, 2, {0, 0, 0, 0}, 9, {0, 0, 4, 4}, &clip, nullptr), 0);
  EXPECT_EQ(Draw(kHalfSlot, 9, {0, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, nullptr), 0);
  EXPECT_EQ(Draw(kHalfSlot, 9, {10, 0, 0, 0}, 1, {0, 0, 4, 4}, &clip, nullptr), 1);
}

TEST_F(HalfSize, VectorRowsMatchTheScalarRows) {
  if (BltSimdBest() == BltSimd::kScalar) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(7);
  std::vector<uint32_t> r0(96), r1(96), a(60), b(60);
  const uint32_t keys[] = {0xFFFFFF, 0xFF00FF00, 0xFF123456};
  for (int iter = 0; iter < 3000; ++iter) {
    const int n = 1 + static_cast<int>(rng() % 33), off = static_cast<int>(rng() % 4);
    const uint32_t key = keys[rng() % 3];
    for (auto& p : r0) p = rng() % 3 == 0 ? key : rng();
    for (auto& p : r1) p = rng() % 3 == 0 ? key : rng();
    for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = rng();
    const bool keyed = (key >> 24) == 0xFF;
    BltHalfRow(a.data() + off, r0.data() + off, r1.data() + 2 * off, n, keyed, key, BltSimd::kScalar);
    for (BltSimd level : {BltSimd::kSse2, BltSimd::kAvx2}) {
      if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) continue;
      std::vector<uint32_t> c = b;
      BltHalfRow(c.data() + off, r0.data() + off, r1.data() + 2 * off, n, keyed, key, level);
      ASSERT_EQ(a, c) << "width " << n << " offset " << off << " simd " << static_cast<int>(level);
    }
  }
}

}  // namespace
