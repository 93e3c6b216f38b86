// The mosaic effect: the grid's phase, cells filled from samples around
// their centres, the gate surface, and the random pick.
#include <vector>

#include "graphics/kernels/mosaic.h"
#include "script/random.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kMosaicSlot = 21 + kBltEffectBase;

class Mosaic : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    RandomReset();
    chr.Set(kChrX, 8);
    chr.Set(kChrY, 4);
    chr.Set(11, 0);  // source x, y
    chr.Set(12, 0);
    chr.Set(kChrSrcW, 16);
    chr.Set(kChrSrcH, 8);
    BltCurChr = chr.rec();
    MakeCoords(5, 16, 8);  // the sampled surface
    Make(2, 32, 16, 0);
  }
  // Cell size 8, one sample at the centre, cells outside drawn; prm index k is parameter k + 1.
  std::vector<int32_t> Params() { return {0, 0, 8, 8, 1, -1, 0, 0, 1, 1, 1, 1}; }
  int32_t Run(std::vector<int32_t> prm, int src = 40, int sampled = 5, uint32_t key = 0xFFFFFF,
              const DXGLRect* clip = &whole) {
    prm.resize(18);
    DXGLRect unused{};
    return BltTablePtr[kMosaicSlot](2, &unused, clip, nullptr, src, &unused, nullptr, nullptr, sampled, 0, 0,
                                    prm.data(), nullptr, 0, key);
  }
  static constexpr DXGLRect whole{0, 0, 32, 16};
  TestChr chr;
};

TEST_F(Mosaic, CellsTakeTheSampleAtTheirCentres) {
  ASSERT_EQ(Run(Params()), 1);
  // Phase 0 with cell size 8: the first cell's centre is the layer's corner,
  // so cells start 4 pixels left of its position.
  EXPECT_EQ(Px(2, 3, 0), 0u);
  EXPECT_EQ(Px(2, 4, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 11, 7), Coord(0, 0));
  EXPECT_EQ(Px(2, 12, 0), Coord(8, 0));
  // Centres beyond the source rectangle sample its last column and row.
  EXPECT_EQ(Px(2, 20, 0), Coord(15, 0));
  EXPECT_EQ(Px(2, 31, 7), Coord(15, 0));  // the extra cell at the right, cut by the clip
  EXPECT_EQ(Px(2, 4, 8), Coord(0, 7));
  EXPECT_EQ(Px(2, 31, 15), Coord(15, 7));
  // Phase 5: -3, so cells start 7 pixels left of the position.
  Make(2, 32, 16, 0);
  std::vector<int32_t> p = Params();
  p[0] = 5;
  ASSERT_EQ(Run(p), 1);
  EXPECT_EQ(Px(2, 0, 0), 0u);
  EXPECT_EQ(Px(2, 1, 0), Coord(0, 0));  // centre -3 clamps to column 0
  EXPECT_EQ(Px(2, 8, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 9, 0), Coord(5, 0));
}

// Cells outside the clip are not written but take their random number as
// the rest do: the scripts' later numbers do not depend on the clip.
TEST_F(Mosaic, CellsOutsideTheClipTakeTheirRandomNumbers) {
  const DXGLRect part{0, 0, 12, 8};
  ASSERT_EQ(Run(Params(), 40, 5, 0xFFFFFF, &part), 1);
  const uint32_t after = RndState;
  RandomReset();
  for (int i = 0; i < 12; ++i) RndNext(1);  // 4 x 3 cells, one sample each
  EXPECT_EQ(after, RndState);
  EXPECT_EQ(Px(2, 4, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 12, 0), 0u) << "outside the clip";
  EXPECT_EQ(Px(2, 4, 8), 0u) << "outside the clip";
  // A grid no picture could hold is walked inside the clip alone.
  chr.Set(kChrSrcW, 1 << 30);
  chr.Set(kChrSrcH, 1 << 30);
  std::vector<int32_t> p = Params();
  p[2] = p[3] = 1;
  EXPECT_EQ(Run(p, 40, 5, 0xFFFFFF, &part), 1);
}

TEST_F(Mosaic, GateAndOutsideRule) {
  MakeCoords(6, 20, 8);  // the gate: the centre (8, 0) is keyed
  const uint32_t key = Coord(8, 0);
  std::vector<int32_t> p = Params();
  p[4] = 0;  // cells whose centre lies outside: left out
  ASSERT_EQ(Run(p, 6, 5, key), 1);
  EXPECT_EQ(Px(2, 4, 0), Coord(0, 0));
  EXPECT_EQ(Px(2, 12, 0), 0u);  // gate pixel equals the key
  EXPECT_EQ(Px(2, 20, 0), 0u);  // centre outside the source rectangle
  EXPECT_EQ(Px(2, 4, 8), 0u);
  // Below 0: outside cells go by their gate pixel; a centre off the gate surface shows nothing.
  p[4] = -1;
  Make(2, 32, 16, 0);
  ASSERT_EQ(Run(p, 6, 5, key), 1);
  EXPECT_EQ(Px(2, 12, 0), 0u);
  EXPECT_EQ(Px(2, 20, 0), Coord(15, 0));  // centre (16, 0): outside the layer, on the gate
  EXPECT_EQ(Px(2, 28, 0), 0u);            // centre (24, 0) is off the gate surface
  EXPECT_EQ(Px(2, 4, 8), 0u);             // and so is (0, 8)
}

TEST_F(Mosaic, SamplesAndTheirPick) {
  // A window that yields only the unwanted colour leaves the cell.
  std::vector<int32_t> p = Params();
  p[5] = static_cast<int32_t>(Coord(0, 0));
  ASSERT_EQ(Run(p), 1);
  EXPECT_EQ(Px(2, 4, 0), 0u);
  EXPECT_EQ(Px(2, 12, 0), Coord(8, 0));
  // A 20 x 20 window of step 1 from (-2, -2): 400 samples, of which the first
  // 256 are kept; the pick is the generator's.
  for (uint32_t seed : {1u, 77u, 12345u, 0xDEADBEEFu}) {
    Make(2, 32, 16, 0);
    p = Params();
    p[6] = -2;
    p[7] = -2;
    p[8] = 20;
    p[9] = 20;
    RndState = seed;
    ASSERT_EQ(Run(p), 1);
    RndState = seed;
    const uint32_t k = RndNext(256);
    // Sample k: row k / 20, column k % 20 of the window, clamped to the picture.
    const int wx = static_cast<int>(k % 20) - 2, wy = static_cast<int>(k / 20) - 2;
    EXPECT_EQ(Px(2, 4, 0), Coord(std::clamp(wx, 0, 15), std::clamp(wy, 0, 7))) << seed;
  }
}

TEST_F(Mosaic, SamplingTheDestinationAndFailures) {
  // Parameter 0 equal to the destination: samples come from it, clamped to the clip.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) Px(2, x, y) = Coord(x, y);
  const DXGLRect clip{0, 0, 20, 16};
  ASSERT_EQ(Run(Params(), 40, 2, 0xFFFFFF, &clip), 1);
  EXPECT_EQ(Px(2, 4, 0), Coord(8, 4));    // the cell's centre in destination terms
  EXPECT_EQ(Px(2, 16, 0), Coord(16, 4));
  EXPECT_EQ(Px(2, 4, 8), Coord(8, 12));
  EXPECT_EQ(Px(2, 20, 0), Coord(20, 0));  // outside the clip: untouched
  // Failures: no draw state, no sampled surface; a size below 1 draws nothing.
  Make(2, 32, 16, 0);
  EXPECT_EQ(Run(Params(), 40, 9), 0);
  std::vector<int32_t> p = Params();
  for (int k : {2, 3, 8, 9, 10, 11}) {
    p = Params();
    p[k] = 0;
    EXPECT_EQ(Run(p), 1) << k;
  }
  EXPECT_EQ(Px(2, 4, 0), 0u);
  BltCurChr = nullptr;
  EXPECT_EQ(Run(Params()), 0);
}

}  // namespace
