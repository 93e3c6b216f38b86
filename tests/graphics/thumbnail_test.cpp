// Thumbnails, the colour filter and the blur filter on small heap surfaces.
#include "graphics/thumbnail.h"

#include <cstring>

#include "graphics/loader.h"
#include "saves/save_slots.h"
#include "tests/graphics/layer_fixture.h"

namespace {

// Each test starts and ends with the thumbnail and loader globals reset, so stamps or thumbnails
// left by one test cannot reach the next. The resets sit inside the base fixture's own set-up and
// tear-down: after the first, before the second.
class ThumbTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ThumbReset();
    DXGLloaderReset();
  }
  void TearDown() override {
    ThumbReset();
    DXGLloaderReset();
    LayerTest::TearDown();
  }
  // Blue goes in the lowest byte and alpha in the highest: Bgra(1, 2, 3, 0x44) is 0x44030201.
  static uint32_t Bgra(int b, int g, int r, int a = 0xFF) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
};

TEST_F(ThumbTest, ReductionSamplesTheColumnsOfTheErrorTerm) {
  // Column x of the page holds x & 0xFF in blue: each thumbnail pixel is the
  // mean of its two sample columns (0, 3), (7, 10), (13, 17), ...
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) Px(1001, x, y) = Bgra(x & 0xFF, 0, 0);
  uint8_t thumb[kThumbBytes] = {};
  ASSERT_EQ(ThumbReduce(thumb, 1001, kThumbWidth, kThumbHeight, 2, 2, nullptr), 1);
  // The sample columns are multiples of 10/3 rounded to the nearest: 6.67 gives 7 and 16.67 gives
  // 17. The means are cut down, so the first three blues are 1, 8 and 15, three bytes apart.
  EXPECT_EQ(thumb[0], (0 + 3) / 2);
  EXPECT_EQ(thumb[3], (7 + 10) / 2);
  EXPECT_EQ(thumb[6], (13 + 17) / 2);
  // Rows follow the same rule: every row of the first column is alike here.
  EXPECT_EQ(thumb[3 * kThumbWidth * 89], 1);
  // Refused with 0: an empty size, a width equal to the page's 800, no samples per pixel, a
  // negative slot, and slot 5, which this test never makes.
  struct Bad {
    int slot, w, h, sx;
  } const bad[] = {{1001, 0, 90, 2}, {1001, 800, 90, 2}, {1001, 120, 0, 2}, {1001, 120, 90, 0}, {-1, 120, 90, 2}, {5, 120, 90, 2}};
  for (const Bad& b : bad) EXPECT_EQ(ThumbReduce(thumb, b.slot, b.w, b.h, b.sx, 2, nullptr), 0) << b.slot << " " << b.w;
}

TEST_F(ThumbTest, BlitsWriteColourOnlyAndSkipWhatLiesOutside) {
  Make(7, 4, 3, Bgra(1, 2, 3, 0x44));
  uint8_t thumb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // At (3, -1) the thumbnail's row 0 lies above the surface and its column 1 falls at x = 4, past
  // the right edge, so a single pixel lands.
  ASSERT_EQ(ThumbBlit(7, 3, -1, thumb, 2, 2), 1);
  EXPECT_EQ(Px(7, 3, 0), Bgra(70, 80, 90, 0x44));  // row 1 of the thumbnail, its column 0
  EXPECT_EQ(Px(7, 2, 0), Bgra(1, 2, 3, 0x44));
  // Doubling the width puts thumbnail column 0 at x = 0 and 1, and column 1 at x = 2 and 3.
  ASSERT_EQ(ThumbBlitScaled(7, 0, 0, thumb, 2, 2, 4, 2), 1);
  EXPECT_EQ(Px(7, 1, 0), Bgra(10, 20, 30, 0x44));
  EXPECT_EQ(Px(7, 2, 1), Bgra(100, 110, 120, 0x44));
  EXPECT_EQ(ThumbBlit(7, 0, 0, nullptr, 2, 2), 0);
}

TEST_F(ThumbTest, ColourFilterPresetsAndIdentityCurves) {
  Make(2, 3, 2, Bgra(30, 60, 120, 0x80));
  Make(3, 3, 2, 0x11223344u);
  for (int strength : {0, 100, 255}) {
    // Surface 2 is read and surface 3 written. Preset 1 gives (30 + 60 + 120) / 3 = 70 at each
    // strength tried, and the alpha stays the target's 0x11, not the source's 0x80.
    ASSERT_EQ(Run(ColFilter, {3, 2, strength, 1}), 0u);
    EXPECT_EQ(Px(3, 2, 1), Bgra(70, 70, 70, 0x11)) << strength;  // (B + G + R) / 3, alpha kept
  }
  const int32_t identity[12] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
  ASSERT_EQ(ColFilterCore(3, 2, 77, 0, identity), 1);
  EXPECT_EQ(Px(3, 0, 0), Bgra(30, 60, 120, 0x11));
  // Sepia: grey 70 through R (255, 0, 255, 255), G (128, 0, 105, 255), B (128, 0, 90, 255) at full strength.
  ASSERT_EQ(Run(ColFilter, {3, 2, 255, 17}), 0u);
  // Whole-number division cuts these to 49 and 57, while red keeps the grey 70.
  EXPECT_EQ(Px(3, 1, 1), Bgra(70 * 90 / 128, 70 * 105 / 128, 70, 0x11));
  EXPECT_EQ(ColFilterCore(3, 44, 255, 0, identity), 0);
}

TEST_F(ThumbTest, AColourFilterOfAListedSurfaceOntoItselfIsLogged) {
  Make(4, 2, 2, Bgra(9, 9, 9));
  // The list holds the slot number plus one. With one operation already counted, the filter must
  // be logged at index 1.
  SnapSurfList[0] = 4 + 1;
  SnapSurfListCount = 1;
  SnapSurfOpCount[0] = 1;
  const int32_t values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(ColFilterCore(4, 4, 200, 1, values), 1);
  ASSERT_EQ(SnapSurfOpCount[0], 2);
  EXPECT_EQ(SnapSurfFileId[0][1], 0xFFFFFFFFu);
  EXPECT_EQ(SnapSurfOps[0][1].word[2], 1u * 256 + 200);
  // The twelve curve values are packed four to a word, the first in the lowest byte, so words 3 to
  // 5 hold them all.
  EXPECT_EQ(SnapSurfOps[0][1].word[3], 0x04030201u);
  EXPECT_EQ(SnapSurfOps[0][1].word[5], 0x0C0B0A09u);
}

TEST_F(ThumbTest, BoxBlurMatchesAPlainMeanAndRadiusZeroKeepsThePicture) {
  constexpr int w = 9, h = 7;
  Make(5, w, h, 0);
  uint32_t before[h][w];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) before[y][x] = Px(5, x, y) = Bgra((x * 37 + y * 11) & 0xFF, x * 20, y * 30, 200 + x);
  // The table needs one column and one row more than the picture, at four cells a column: 4 * (9 +
  // 1) = 40 by 8. Slot 8 below is 39 wide and is refused.
  Make(6, 4 * w + 4, h + 1, 0);
  ASSERT_EQ(Run(BlurFilter, {1, 6, 5}), 0u);
  ASSERT_EQ(Run(BlurFilter, {2, 5, 6}), 0u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(Px(5, x, y), before[y][x]) << x << "," << y;
  // The table still describes the original picture, so it is not rebuilt. The radii are 2 across
  // and 1 down.
  ASSERT_EQ(Run(BlurFilter, {2, 5, 6, 2, 1}), 0u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) {
        // Only neighbours inside the picture count: the corner (0, 0) averages 6 pixels, not 15.
        uint32_t sum = 0, n = 0;
        for (int j = y - 1; j <= y + 1; ++j)
          for (int i = x - 2; i <= x + 2; ++i)
            if (i >= 0 && j >= 0 && i < w && j < h) sum += before[j][i] >> (8 * k) & 0xFF, ++n;
        // The difference below is unsigned, so a result above the mean wraps to a huge number and
        // fails too.
        const uint32_t got = Px(5, x, y) >> (8 * k) & 0xFF;
        // The reciprocal's truncation may take one off the exact mean.
        EXPECT_LE(sum / n - got, 1u) << x << "," << y << " channel " << k;
      }
  // A table too small or the picture as its own table: nothing happens.
  Make(8, 4 * w + 3, h + 1, 0);
  EXPECT_EQ(BlurTableBuild(8, 5), 0);
  EXPECT_EQ(BlurBox(5, 5, 1, 1), 0);
}

TEST_F(ThumbTest, DepthBlurInsideTheSharpBandUsesRadiusR0Everywhere) {
  constexpr int w = 6, h = 5;
  Make(5, w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Px(5, x, y) = Bgra(x * 40, y * 50, 7, 255);
  Make(9, w, h, 0);
  uint32_t copy[h][w];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) copy[y][x] = Px(9, x, y) = Px(5, x, y);
  Make(6, 4 * w + 4, h + 1, 0);
  Make(10, w, h, Bgra(100, 0, 0));  // every map value 100, inside [c - dn, c + df)
  // The table must be built before the blur, which overwrites picture 5. Slot 9 keeps an equal
  // picture for the plain radius 1 blur that serves as the reference.
  ASSERT_EQ(BlurTableBuild(6, 5), 1);
  ASSERT_EQ(BlurDepthRun(5, 6, BlurDepth{10, 0, 0, 100, 1, 5, 10, 10, 10, 10}), 1);
  Make(11, 4 * w + 4, h + 1, 0);
  ASSERT_EQ(BlurTableBuild(11, 9), 1);
  ASSERT_EQ(BlurBox(9, 11, 1, 1), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(Px(5, x, y), Px(9, x, y)) << x << "," << y << " was " << copy[y][x];
}

TEST_F(ThumbTest, StampsAndTheScrSnapCommands) {
  Make(1001, 800, 600, Bgra(255, 255, 255));
  ASSERT_EQ(Run(ScrSnap, {16, 1001}), 0u);
  EXPECT_EQ(ThumbWork[0], 255);
  // Sub 1 with index 4 changes no stamp.
  ASSERT_EQ(Run(ScrSnap, {1, 4, 2}), 0u);
  for (const ThumbStamp& s : ThumbStamps) EXPECT_EQ(s.mode, 0);
  // Sub 0 only stores the number here: surface 12 is made afterwards.
  ASSERT_EQ(Run(ScrSnap, {0, 12}), 0u);
  EXPECT_EQ(ThumbSrc, 12);
  Make(12, 800, 600, Bgra(5, 6, 7));
  ASSERT_EQ(Run(ScrSnap, {17, 12}), 0u);
  EXPECT_EQ(SlotThumb[0], 5);
  Make(13, 130, 100, 0);
  ASSERT_EQ(Run(ScrSnap, {33, 13, 10, 10}), 0u);
  // Colour 5, 6, 7 shows that the blit does not use the white reduction made first. Alpha is
  // masked off because only colour is compared.
  EXPECT_EQ(Px(13, 10, 10) & 0xFFFFFF, Bgra(5, 6, 7) & 0xFFFFFF);
  EXPECT_EQ(Px(13, 9, 10), 0u);
}

}  // namespace
