// The scatter effect: the map index from the map surface's colour, offsets
// and weights from the parameter map, and the weighted blend.
#include <vector>

#include "graphics/kernels/scatter.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kScatterSlot = 19 + kBltEffectBase;

class Scatter : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    TablesReset();
  }
  void TearDown() override {
    TablesReset();
    KernelTest::TearDown();
  }
  // Parameter map in table 4 with `count` entries.
  static void Map(int count) { TblSlotAlloc(4, int64_t{count} * kPrmMapEntryBytes); }
  static void Entry(int q, int weight, int16_t dx, int16_t dy) {
    uint8_t* e = GfxTablePool[4].block + 8 * q;
    e[3] = static_cast<uint8_t>(weight);
    std::memcpy(e + 4, &dx, 2);
    std::memcpy(e + 6, &dy, 2);
  }
  // Source slot 1 onto slot 2 at (left, top), map surface slot 3; parameters 1-7.
  int32_t Run(std::vector<int32_t> prm, int left = 0, int top = 0, uint32_t key = 0xFFFFFF, DXGLRect clip = {0, 0, 8, 4},
              DXGLRect src = {0, 0, 4, 2}, int mapSlot = 3) {
    prm.resize(18);
    DXGLRect d{left, top, 0, 0};
    const int32_t tone[4] = {};
    return BltTablePtr[kScatterSlot](2, &d, &clip, nullptr, 1, &src, nullptr, nullptr, mapSlot, 0, 0, prm.data(), tone,
                                     0, key);
  }
  TestChr chr;
};

TEST_F(Scatter, WeightsOffsetsAndBlend) {
  Make(1, 4, 2, 0xFFFFFFFF);
  Make(2, 8, 4, 0xFF000000);
  Make(3, 4, 2, 0);
  BltCurChr = chr.rec();  // mode 0, ignore-alpha bit set, level 255
  Map(1);
  Entry(0, 255, 0, 0);
  // Every pixel takes entry 0: weight 255 with the level step is 254, white
  // over opaque black gives 253 (alpha 254).
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0xFEFDFDFDu);
  EXPECT_EQ(Px(2, 3, 1), 0xFEFDFDFDu);
  EXPECT_EQ(Px(2, 4, 0), 0xFF000000u);
  // Weight 1 is 0 after the level step: drawn, but nothing changes.
  Make(2, 8, 4, 0xFF000000);
  Entry(0, 1, 0, 0);
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0xFF000000u);
  // dx = -3 moves three columns left; targets left of the clip are dropped, not clamped.
  Make(2, 8, 4, 0xFF000000);
  Entry(0, 255, -3, 1);
  ASSERT_EQ(Run({4, 0, 0, 0}, 3, 0, 0xFFFFFF, {1, 0, 8, 4}), 1);
  EXPECT_EQ(Px(2, 0, 1), 0xFF000000u);  // from source column 0: left of the clip
  EXPECT_EQ(Px(2, 1, 1), 0xFEFDFDFDu);
  EXPECT_EQ(Px(2, 3, 2), 0xFEFDFDFDu);
  EXPECT_EQ(Px(2, 3, 0), 0xFF000000u);  // the home positions keep their values
  // Ignore-alpha clear, alpha 128, mode 0: w1 = 127, w = 126; blue 200 over 0 gives 98.
  Make(1, 4, 2, 0x800000C8);
  Make(2, 8, 4, 0);
  Entry(0, 255, 0, 0);
  chr.Set(kChrDrawBits, 0);
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0x3F000062u);  // alpha 128 weighed by 126: 63
  // Alpha 0 draws nothing visible; a keyed pixel is dropped whatever its entry.
  Make(1, 4, 2, 0x000000C8);
  Make(2, 8, 4, 0x10101010);
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0x10101010u);
  Make(1, 4, 2, 0xFF0000C8);
  ASSERT_EQ(Run({4, 0, 0, 0}, 0, 0, 0xFF0000C8), 1);
  EXPECT_EQ(Px(2, 0, 0), 0x10101010u);
  // Mode 2 at level 255, ignore-alpha set: the destination plus scale(c, 254).
  chr.Set(kChrDrawBits, 2);
  chr.Set(kChrBlendMode, 2);
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0xFF1010D6u);
}

TEST_F(Scatter, IndexFromTheMapSurface) {
  Make(1, 4, 2, 0xFFFFFFFF);
  Make(2, 8, 4, 0);
  Make(3, 4, 2, 0);
  BltCurChr = chr.rec();
  // One bit per channel: blue is bit 0, green bit 1, red bit 2.
  Map(8);
  for (int q = 0; q < 8; ++q) Entry(q, 255, static_cast<int16_t>(q == 5 ? 4 : 0), static_cast<int16_t>(q == 2 ? 2 : 0));
  Px(3, 0, 0) = 0x00800080;  // red and blue high: entry 5
  Px(3, 1, 0) = 0x00008000;  // green: entry 2
  Px(3, 2, 0) = 0x0000007F;  // blue just below half: entry 0
  ASSERT_EQ(Run({4, 1, 1, 1}), 1);
  EXPECT_EQ(Px(2, 4, 0), 0xFDFDFDFDu);
  EXPECT_EQ(Px(2, 0, 0), 0u);
  EXPECT_EQ(Px(2, 1, 2), 0xFDFDFDFDu);
  EXPECT_EQ(Px(2, 2, 0), 0xFDFDFDFDu);
  // An offset of 128 on blue sets the blue bit of every index; offsets wrap in 16 bits.
  Make(2, 8, 4, 0);
  Px(3, 2, 0) = 0;
  ASSERT_EQ(Run({4, 1, 0, 0, 128}), 1);  // one blue bit: entry 1 everywhere
  EXPECT_EQ(Px(2, 2, 0), 0xFDFDFDFDu);
  Make(2, 8, 4, 0);
  ASSERT_EQ(Run({4, 1, 0, 0, 0x10080}), 1);  // the low 16 bits: 128 again
  EXPECT_EQ(Px(2, 2, 0), 0xFDFDFDFDu);
  // Two pixels to one target: the later mixes over the earlier.
  Make(1, 4, 2, 0);
  Px(1, 0, 0) = 0xFF000064;
  Px(1, 1, 0) = 0xFF0000C8;
  Make(2, 8, 4, 0);
  Make(3, 4, 2, 0);
  Px(3, 1, 0) = 0x000000FF;
  Map(2);
  Entry(0, 255, 0, 0);
  Entry(1, 255, -1, 0);
  ASSERT_EQ(Run({4, 1, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0xFE0000C6u);
}

TEST_F(Scatter, WhatIsRefused) {
  Make(1, 4, 2, 0xFFFFFFFF);
  Make(2, 8, 4, 0);
  Make(3, 2, 1, 0);
  BltCurChr = chr.rec();
  Map(4);
  Entry(0, 255, 0, 0);
  // A map surface smaller than the source: only where both have pixels.
  ASSERT_EQ(Run({4, 0, 0, 0}), 1);
  EXPECT_EQ(Px(2, 1, 0), 0xFDFDFDFDu);
  EXPECT_EQ(Px(2, 2, 0), 0u);
  EXPECT_EQ(Px(2, 0, 1), 0u);
  // A map with fewer entries than the bit counts make, none, or counts beyond 8: nothing drawn, 1.
  Make(2, 8, 4, 0);
  for (const std::vector<int32_t>& p : std::vector<std::vector<int32_t>>{
           {4, 1, 1, 1}, {5, 0, 0, 0}, {40, 0, 0, 0}, {-1, 0, 0, 0}, {4, 9, 0, 0}, {4, -1, 0, 0}}) {
    EXPECT_EQ(Run(p), 1);
  }
  EXPECT_EQ(Px(2, 0, 0), 0u);
  // Missing surfaces: 0.
  EXPECT_EQ(Run({4, 0, 0, 0}, 0, 0, 0xFFFFFF, {0, 0, 8, 4}, {0, 0, 4, 2}, 9), 0);
  // A source rectangle beyond the source surface reads only what is there.
  Make(3, 4, 2, 0);
  ASSERT_EQ(Run({4, 0, 0, 0}, 2, 1, 0xFFFFFF, {0, 0, 8, 4}, {-2, -1, 100, 100}), 1);
  EXPECT_EQ(Px(2, 4, 2), 0xFDFDFDFDu);  // source (0, 0) at home (2 + 2, 1 + 1)
  EXPECT_EQ(Px(2, 3, 2), 0u);
}

}  // namespace
