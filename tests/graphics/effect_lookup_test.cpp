// The lookup-table effect: the index from a bit field of the source pixel,
// cut to the table, and the blend through the vectors LayerDraw builds.
#include <vector>

#include "graphics/kernels/lookup_table.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kLutSlot = 20 + kBltEffectBase;

class LookupTable : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    TablesReset();
    // Table 6: four colours.
    uint8_t* block = TblSlotAlloc(6, 16);
    const uint32_t colours[4] = {0x11223344, 0x80FF8040, 0x00C86432, 0xFFFFFFFF};
    std::memcpy(block, colours, sizeof colours);
  }
  void TearDown() override {
    TablesReset();
    KernelTest::TearDown();
  }
  // One pixel through the kernel: source s onto destination d.
  static uint32_t One(uint32_t s, uint32_t d, const int32_t prm[5], const int32_t srcVec[4], const int32_t dstVec[4],
                      const int32_t tone[4], uint32_t key = 0xFFFFFF) {
    Make(1, 1, 1, s);
    Make(2, 3, 1, d);
    DXGLRect dr{1, 0, 0, 0}, sr{0, 0, 1, 1};
    const DXGLRect clip{0, 0, 3, 1};
    int32_t p[18] = {};
    std::memcpy(p, prm, 5 * sizeof(int32_t));
    EXPECT_EQ(BltTablePtr[kLutSlot](2, &dr, &clip, dstVec, 1, &sr, nullptr, srcVec, 0, 0, 0, p, tone, 0, key), 1);
    EXPECT_EQ(Px(2, 0, 0), d);
    EXPECT_EQ(Px(2, 2, 0), d);
    return Px(2, 1, 0);
  }
};

TEST_F(LookupTable, IndexAndBlend) {
  const int32_t zero[4] = {0, 0, 0, 0};
  const int32_t copyVec[4] = {255, 255, 255, 0};       // blend mode 0
  const int32_t mix[4] = {128, 128, 128, 128}, mixDst[4] = {127, 127, 127, 127};
  const int32_t sub[4] = {-200, -200, -200, -200}, full[4] = {255, 255, 255, 255};
  const int32_t tone[4] = {5, 0x10000 - 3, 0x7FFF0000, 0};  // low 16 bits: 5, -3, 0, 0
  const int32_t byBlue[5] = {6, 4, 0xFF, 0, 0};
  const int32_t byGreen[5] = {6, 4, 0xFF00, 40, 0};
  struct Case {
    uint32_t s, d;
    const int32_t* prm;
    const int32_t *srcVec, *dstVec, *tone;
    uint32_t key, expected;
  } cases[] = {
      // Mode 0: the colour replaces blue, green and red; alpha becomes 0.
      {0x00000001, 0xAAAAAAAA, byBlue, copyVec, zero, zero, 0xFFFFFF, 0x00FF8040},
      {0xFFFFFF02, 0xAAAAAAAA, byBlue, copyVec, zero, zero, 0xFFFFFF, 0x00C86432},
      // Past the table's end: its last entry. Green byte 0x01 shifted down by 8.
      {0x000000FF, 0, byBlue, copyVec, zero, zero, 0xFFFFFF, 0x00FFFFFF},
      {0x00000100, 0, byGreen, copyVec, zero, zero, 0xFFFFFF, 0x00FF8040},
      // Mix by 128: (c * 64 >> 7) + (d * 64 >> 7) per channel.
      {0x00000001, 0x20406080, byBlue, mix, mixDst, zero, 0xFFFFFF, 0x509F7060},
      // Subtract 200: factor (-199) >> 1 = -100; (c * -100) >> 7 rounds down.
      {0x00000002, 0x96969696, byBlue, sub, full, zero, 0xFFFFFF, 0x9600476E},
      // The tone's low 16 bits are added, signed.
      {0x00000000, 0, byBlue, copyVec, zero, tone, 0xFFFFFF, 0x00223049},
      // A table colour equal to the key leaves the pixel.
      {0x00000001, 0xAAAAAAAA, byBlue, copyVec, zero, zero, 0x80FF8040, 0xAAAAAAAA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(One(c.s, c.d, c.prm, c.srcVec, c.dstVec, c.tone, c.key), c.expected) << std::hex << c.expected;
  }
  // An offset of -300 sends every index below 300 to entry 0.
  const int32_t below[5] = {6, 4, 0xFF, 0, -300};
  EXPECT_EQ(One(0xFF, 0, below, copyVec, zero, zero), 0x00223344u);
  // The shift counts only its low 5 bits: 40 & 31 = 8.
  const int32_t shift40[5] = {6, 4, 0xFF00, 40, 0};
  EXPECT_EQ(One(0x0200, 0, shift40, copyVec, zero, zero), 0x00C86432u);
}

TEST_F(LookupTable, TablesAndSurfacesThatAreMissing) {
  const int32_t v[4] = {255, 255, 255, 0}, z[4] = {};
  Make(1, 4, 4, 3);
  Make(2, 4, 4, 0x55555555);
  const DXGLRect clip{0, 0, 4, 4};
  auto draw = [&](int dst, int src, std::vector<int32_t> prm, const int32_t* sv = nullptr) {
    prm.resize(18);
    DXGLRect dr{0, 0, 0, 0}, sr{0, 0, 4, 4};
    return BltTablePtr[kLutSlot](dst, &dr, &clip, z, src, &sr, nullptr, sv ? sv : v, 0, 0, 0, prm.data(), z, 0,
                                 0xFFFFFF);
  };
  // A length beyond the block reads only what the block holds.
  EXPECT_EQ(draw(2, 1, {6, 1000, 0xFF, 0, 0}), 1);
  EXPECT_EQ(Px(2, 0, 0), 0x00FFFFFFu);
  Make(2, 4, 4, 0x55555555);
  for (const std::vector<int32_t>& bad : std::vector<std::vector<int32_t>>{
           {6, 0, 0xFF, 0, 0}, {6, -5, 0xFF, 0, 0}, {7, 4, 0xFF, 0, 0}, {32, 4, 0, 0, 0}, {-1, 4, 0, 0, 0}}) {
    EXPECT_EQ(draw(2, 1, bad), 0) << bad[0] << " " << bad[1];
  }
  EXPECT_EQ(draw(9, 1, {6, 4, 0xFF, 0, 0}), 0);
  EXPECT_EQ(draw(2, 9, {6, 4, 0xFF, 0, 0}), 0);
  EXPECT_EQ(Px(2, 0, 0), 0x55555555u);
}

}  // namespace
