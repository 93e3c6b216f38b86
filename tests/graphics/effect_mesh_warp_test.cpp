// The mesh warp effect: node positions from a division map, interpolated
// with each offset cut toward zero, holes where the source runs out, and the
// pixel arithmetic of the plain kernel.
#include <random>
#include <vector>

#include "graphics/kernels/mesh_warp.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kMeshSlot = 22 + kBltEffectBase;
constexpr uint32_t kBlank = 0x11111111;

class MeshWarp : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    TablesReset();
    MakeCoords(1, 48, 40);
    Make(2, 64, 48, kBlank);
    chr.Set(kChrSrcW, 48);
    chr.Set(kChrSrcH, 40);
    BltCurChr = chr.rec();
    PDiv16AllocCore(4, 4, 3);
  }
  void TearDown() override {
    TablesReset();
    KernelTest::TearDown();
  }
  static void Node(int c, int r, int16_t dx, int16_t dy) {
    uint8_t* n = GfxTablePool[4].block + 4 + 4 * (r * 4 + c);
    std::memcpy(n, &dx, 2);
    std::memcpy(n + 2, &dy, 2);
  }
  // p1-p7: table 4, first node (0, 0), 2 x 1 cells, no offset, unless given.
  int32_t Run(std::vector<int32_t> prm = {4, 0, 0, 2, 1, 0, 0}, int left = 5, int top = 3,
              const DXGLRect* clip = nullptr, int dst = 2, uint32_t key = 0xFFFFFF) {
    prm.resize(18);
    DXGLRect d{left, top, 0, 0};
    const int32_t tone[4] = {};
    return BltTablePtr[kMeshSlot](dst, &d, clip, nullptr, 1, nullptr, nullptr, nullptr, 0, 0, 0, prm.data(), tone, 0,
                                  key);
  }
  TestChr chr;
};

TEST_F(MeshWarp, ZeroTableCopiesAndOffsetsShift) {
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Px(2, 5, 3), Coord(0, 0));
  EXPECT_EQ(Px(2, 36, 18), Coord(31, 15));
  EXPECT_EQ(Px(2, 37, 3), kBlank);  // 16 x 2 columns
  EXPECT_EQ(Px(2, 5, 19), kBlank);  // 16 x 1 rows
  EXPECT_EQ(Px(2, 4, 3), kBlank);
  // p6 = 5 shifts the picture left; samples at or past the source
  // rectangle's right edge leave holes.
  Make(2, 64, 48, kBlank);
  chr.Set(kChrSrcW, 20);
  ASSERT_EQ(Run({4, 0, 0, 2, 1, 5, 0}), 1);
  EXPECT_EQ(Px(2, 5, 3), Coord(5, 0));
  EXPECT_EQ(Px(2, 19, 4), Coord(19, 1));
  EXPECT_EQ(Px(2, 20, 4), kBlank);
}

TEST_F(MeshWarp, Interpolation) {
  // Two nodes of one row at the same source column: their cell's first row
  // samples that column only; half way down, half of the way back.
  Node(0, 0, 16, 0);
  ASSERT_EQ(Run(), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Px(2, 5 + i, 3), Coord(16, 0)) << i;
  EXPECT_EQ(Px(2, 5 + 3, 3 + 8), Coord(9, 8));
  EXPECT_EQ(Px(2, 5 + 16, 3 + 8), Coord(16, 8));
  // Offsets are cut toward zero: -14 / 16 of a step is 0, -28 / 16 is -1 (a hole).
  Make(2, 64, 48, kBlank);
  Node(0, 0, 0, 0);
  Node(1, 0, -30, 0);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Px(2, 6, 3), Coord(0, 0));
  EXPECT_EQ(Px(2, 7, 3), kBlank);
  EXPECT_EQ(Px(2, 21, 3), kBlank);              // the next cell starts at -14
  EXPECT_EQ(Px(2, 21 + 5, 3), Coord(0, 0));     // -14 + trunc(5 * 46 / 16)
  EXPECT_EQ(Px(2, 21 + 15, 3), Coord(29, 0));
}

TEST_F(MeshWarp, ClippingNeverShiftsThePicture) {
  std::mt19937 rng(5);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r)
      Node(c, r, static_cast<int16_t>(static_cast<int>(rng() % 41) - 20), static_cast<int16_t>(static_cast<int>(rng() % 41) - 20));
  ASSERT_EQ(Run({4, 1, 0, 2, 2, 3, 2}, -4, -6), 1);
  std::vector<uint32_t> whole(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) whole[y * 64 + x] = Px(2, x, y);
  Make(2, 64, 48, kBlank);
  const DXGLRect clip{3, 7, 20, 22};
  ASSERT_EQ(Run({4, 1, 0, 2, 2, 3, 2}, -4, -6, &clip), 1);
  int drawn = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = x >= 3 && x < 20 && y >= 7 && y < 22;
      ASSERT_EQ(Px(2, x, y), in ? whole[y * 64 + x] : kBlank) << x << "," << y;
      drawn += in && Px(2, x, y) != kBlank;
    }
  EXPECT_GT(drawn, 100);
}

TEST_F(MeshWarp, PixelArithmeticAndTheSameSurface) {
  Make(1, 48, 40, 0xFF102030);
  Make(2, 64, 48, 0x01010101);
  chr.Set(kChrDrawBits, 2);
  chr.Set(kChrBlendMode, 2);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Px(2, 5, 3), 0xFF112131u);  // added at level 255 with the alpha ignored
  Make(2, 64, 48, 0x01010101);
  ASSERT_EQ(Run({4, 0, 0, 2, 1, 0, 0}, 5, 3, nullptr, 2, 0xFF102030), 1);
  EXPECT_EQ(Px(2, 5, 3), 0x01010101u);  // keyed
  // Drawn onto its own source, 16 columns to the left: each pixel reads one
  // that is written later, so the result is the original picture shifted.
  MakeCoords(1, 48, 40);
  chr.Set(kChrDrawBits, 0x10003);
  chr.Set(kChrBlendMode, 0);
  ASSERT_EQ(Run({4, 0, 0, 2, 1, 16, 0}, 0, 0, nullptr, 1), 1);
  EXPECT_EQ(Px(1, 0, 0), Coord(16, 0));
  EXPECT_EQ(Px(1, 31, 15), Coord(47, 15));
}

TEST_F(MeshWarp, WhatIsRefused) {
  // No table, a node range outside it, too many cells, no cells: nothing drawn, 1.
  TblSlotAlloc(6, 4 + 4 * 300 * 2);
  GfxTablePool[6].block[0] = 300 & 0xFF;
  GfxTablePool[6].block[1] = 300 >> 8;
  GfxTablePool[6].block[2] = 2;
  for (const std::vector<int32_t>& p : std::vector<std::vector<int32_t>>{{5, 0, 0, 2, 1, 0, 0},
                                                                         {40, 0, 0, 2, 1, 0, 0},
                                                                         {4, 2, 0, 2, 1, 0, 0},
                                                                         {4, 0, 2, 2, 1, 0, 0},
                                                                         {4, -1, 0, 2, 1, 0, 0},
                                                                         {6, 0, 0, 256, 1, 0, 0},
                                                                         {4, 0, 0, 0, 1, 0, 0},
                                                                         {4, 0, 0, 2, 0, 0, 0}}) {
    EXPECT_EQ(Run(p), 1) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " " << p[4];
  }
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(Px(2, x, y), kBlank);
  EXPECT_EQ(Run({6, 0, 0, 255, 1, 0, 0}), 1);  // 255 cells fit
  EXPECT_EQ(Px(2, 5, 3), Coord(0, 0));
  EXPECT_EQ(Run({4, 0, 0, 2, 1, 0, 0}, 0, 0, nullptr, 9), 0);
  BltCurChr = nullptr;
  EXPECT_EQ(Run(), 0);
}

}  // namespace
