// The raster-shift, blur and number-glyph effects on characters, set up with
// the character commands and drawn by LayerDraw as the composition draws them.
#include <cstring>

#include "graphics/kernels/hblur.h"
#include "graphics/tables.h"
#include "tests/graphics/layer_fixture.h"

namespace {

class EffectLayers : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    TablesReset();
  }
  void TearDown() override {
    TablesReset();
    BlurReset();
    LayerTest::TearDown();
  }
  // CExtDraw chr, kind and CExtPrm chr, k, value for each given parameter.
  static void Effect(int chr, int kind, std::initializer_list<std::pair<int, int32_t>> params) {
    Run(CExtDrawRun, {chr, kind});
    for (auto [k, v] : params) Run(CExtPrmRun, {chr, k, v});
  }
};

TEST_F(EffectLayers, NumberGlyphsOfACharacter) {
  // Glyph g of the strip: a 6 x 4 cell filled with 0xFF000000 | g.
  Make(5, 12 * 6, 4, 0);
  for (int g = 0; g < 12; ++g)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) Px(5, g * 6 + x, y) = 0xFF000000u | static_cast<uint32_t>(g);
  ChrRec* c = Sprite(3, 5, 6, 4, 100, 50);
  c->originX = 2;
  Effect(3, 29, {{1, 4}, {2, 0}, {3, 0}, {4, 0}, {5, -1}, {6, 8}, {7, -35}, {8, -1}, {9, -1}, {10, -1}, {11, -1}});
  ChrRec before;
  std::memcpy(&before, c, sizeof before);
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(std::memcmp(&before, c, sizeof before), 0);
  // Minus, 3, 5 with the last glyph's origin at x 100 - 2: cells at 82, 90, 98.
  const struct {
    int x;
    uint32_t want;
  } cells[] = {{81, 0xFF000000u}, {82, 0xFF00000Au}, {87, 0xFF00000Au}, {88, 0xFF000000u}, {90, 0xFF000003u},
               {98, 0xFF000005u}, {103, 0xFF000005u}, {104, 0xFF000000u}};
  for (const auto& cell : cells) EXPECT_EQ(Px(1001, cell.x, 51), cell.want) << cell.x;
}

TEST_F(EffectLayers, RasterShiftAndBlurOfACharacter) {
  // Column x of the picture holds 0xFF000000 | x.
  Make(5, 20, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 20; ++x) Px(5, x, y) = 0xFF000000u | static_cast<uint32_t>(x);
  uint8_t* lines = RstExAllocCore(2, 6);
  for (int l = 0; l < 6; ++l) {
    const int16_t f[3] = {static_cast<int16_t>(l), 0, static_cast<int16_t>(l < 3 ? 1 : 0)};
    std::memcpy(lines + 6 * l, f, 6);
  }
  Sprite(4, 5, 20, 6, 30, 40);
  Effect(4, 22, {{1, 2}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}});
  LayerDraw(1001, 4, nullptr);
  for (int k = 0; k < 6; ++k) {
    const int shift = k < 3 ? k : 0;  // keys 1 shift, keys 0 draw unshifted
    EXPECT_EQ(Px(1001, 30 + shift, 40 + k), 0xFF000000u) << k;
    EXPECT_EQ(Px(1001, 30 + shift + 5, 40 + k), 0xFF000005u) << k;
  }
  // The blur without a pass draws as the plain kernel; with one it smears.
  Make(1001, 800, 600, 0xFF000000u);
  Sprite(6, 5, 20, 6, 30, 40);
  Effect(6, 23, {{2, 0}, {3, 0}});
  LayerDraw(1001, 6, nullptr);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Px(1001, 30 + x, 42), 0xFF000000u | static_cast<uint32_t>(x)) << x;
  Run(CExtPrmRun, {6, 2, 1024});
  LayerDraw(1001, 6, nullptr);
  EXPECT_EQ(Px(1001, 30, 42), 0xFF000000u);
  EXPECT_LT(Px(1001, 49, 42) & 0xFF, 19u);
}

}  // namespace
