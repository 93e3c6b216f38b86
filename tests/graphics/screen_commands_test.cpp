// The screen commands, the hit test and the framed-box builder.
#include "graphics/screen_commands.h"
#include "tests/graphics/layer_fixture.h"
#include "text/message_window.h"

namespace {

class ScreenCommands : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ScreenCommandsReset();
    // A 20 x 10 picture: alpha 0 in its left half, opaque colours right.
    Make(5, 20, 10, 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 10; x < 20; ++x) Px(5, x, y) = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
  }
  uint32_t HitAt(int chr, int x, int y) {
    CursorPos = {x, y};
    return ChrHitTest(chr);
  }
};

TEST_F(ScreenCommands, HitTestByAlphaKeyScaleAndEdges) {
  ChrRec* c = Sprite(1, 5, 20, 10, 100, 50);
  c->shown = 0;  // the test ignores shown
  EXPECT_EQ(HitAt(1, 105, 55), 0u);  // transparent
  EXPECT_EQ(HitAt(1, 115, 55), 0xFF00050Fu);
  EXPECT_EQ(HitAt(1, 120, 55), 0u);  // right edge is exclusive
  EXPECT_EQ(HitAt(1, 119, 59), 0xFF000913u);
  EXPECT_EQ(HitAt(9, 115, 55), 0u);  // no such character
  // With the ignore-alpha bit: every pixel, or 0 where it equals the key.
  c->drawBits = 2;
  EXPECT_EQ(HitAt(1, 105, 55), 0u);
  Px(5, 5, 5) = 0x11223344u;
  EXPECT_EQ(HitAt(1, 105, 55), 0x11223344u);
  c->colourKey = 0x11223344u;
  EXPECT_EQ(HitAt(1, 105, 55), 0u);
  EXPECT_EQ(HitAt(1, 115, 55), 0xFF00050Fu - 0x11223344u);
  c->drawBits = 0;
  c->colourKey = 0xFFFFFF;

  // Scaled by 2 with origin (10, 0) at x 100: columns 80 to 119.
  c->scaleX = c->scaleY = 2.0f;
  c->originX = 10;
  EXPECT_EQ(HitAt(1, 79, 50), 0u);
  EXPECT_EQ(HitAt(1, 119, 50), 0xFF000013u);
  EXPECT_EQ(HitAt(1, 100, 50), 0xFF00000Au);
  EXPECT_EQ(HitAt(1, 120, 50), 0u);

  // At the screen edge: 799 hits, 800 never does.
  c->scaleX = c->scaleY = 1.0f;
  c->originX = 0;
  c->x = 785;
  c->y = 595;
  EXPECT_EQ(HitAt(1, 799, 599), 0xFF00040Eu);
  EXPECT_EQ(HitAt(1, 800, 599), 0u);
  EXPECT_EQ(HitAt(1, 799, 600), 0u);
  EXPECT_EQ(HitAt(1, -1, 0), 0u);

  // A source rectangle past the surface: outside the picture gives 0.
  c->srcX = 15;
  EXPECT_EQ(HitAt(1, 789, 599), 0xFF000413u);
  EXPECT_EQ(HitAt(1, 790, 599), 0u);
  Run(MChkChrRun, {30, 1});
  EXPECT_EQ(Reg[30], 0);
  CursorPos = {789, 599};
  Run(MChkChrRun, {30, 1});
  EXPECT_EQ(Reg[30], static_cast<int32_t>(0xFF000413u));
  Run(MChkChrRun, {5000, 1});  // outside the register file: nothing
}

TEST_F(ScreenCommands, SwitchesAndRedrawWait) {
  Run(OvlCtrlRun, {0});
  EXPECT_EQ(OverlayMode, 1);
  EXPECT_EQ(FullRedraw, 1);
  FullRedraw = 0;
  Run(OvlCtrlRun, {1});
  EXPECT_EQ(OverlayMode, 0);
  EXPECT_EQ(FullRedraw, 1);
  Run(ForceNoDrawRun, {1});
  EXPECT_EQ(ForceNoDrawFlag, 1);
  Run(ForceNoDrawRun, {0});
  Run(ScreenPosRun, {3, -4});
  EXPECT_EQ(ScreenShake[0], 3);
  EXPECT_EQ(ScreenShake[1], -4);
  FrameShownFlag = 0;
  EXPECT_EQ(Run(RedrawWaitRun, {}), kVMWait);
  FrameShownFlag = 1;
  EXPECT_EQ(Run(RedrawWaitRun, {}), 0u);
}

TEST_F(ScreenCommands, DispOffWriteAndAdjMsg) {
  ChrRec* c = Sprite(1, 5, 20, 10, 0, 0);
  c->changed = 0;
  Px(1001, 0, 0) = 0xFFFFFFFFu;
  Run(DispOffRun, {});
  EXPECT_EQ(c->shown, 0);
  EXPECT_EQ(c->changed, 1);
  EXPECT_EQ(Px(1001, 0, 0), 0u);
  c->shown = 1;
  Make(8, 30, 30, 0);
  Run(WriteRun, {8, 1});
  EXPECT_EQ(Px(8, 12, 3), 0xFF00030Cu);

  c->srcX = 10;
  c->srcY = 20;
  TextNoSuperSample = 0;
  Run(CAdjMsgRun, {1, 4, 6});
  EXPECT_EQ(c->srcX, 16);
  EXPECT_EQ(c->srcY, 34);
  EXPECT_EQ(c->srcW, 40);
  TextNoSuperSample = 1;
  Run(CAdjMsgRun, {1, 4, 6});
  EXPECT_EQ(c->srcX, 16);
  EXPECT_EQ(c->srcH, 40);
  TextNoSuperSample = 0;
}

TEST_F(ScreenCommands, PartsBuiltLaysOutTheBox) {
  // Sixteen 2 x 2 parts, part i filled with i + 1.
  Make(6, 32, 2, 0);
  for (int i = 0; i < 16; ++i)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) Px(6, 2 * i + x, y) = static_cast<uint32_t>(i + 1);
  Make(7, 40, 40, 0xEEu);
  auto cell = [](int cx, int cy) { return Px(7, 2 * cx, 2 * cy); };
  // Whole frame, 2 middle columns and 1 middle row: 5 x 4 cells.
  Run(PartsBuiltRun, {7, 0, 0, 6, 0, 0, 2, 2, 0xFFFF, 2, 1});
  const uint32_t want[4][5] = {{1, 2, 3, 3, 4}, {5, 6, 7, 7, 8}, {9, 10, 11, 11, 12}, {13, 14, 15, 15, 16}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(c, r), want[r][c]) << r << "," << c;
  EXPECT_EQ(cell(5, 0), 0xEEu);
  EXPECT_EQ(cell(0, 4), 0xEEu);

  // Only the top row exists; cols 0 skips the middle part.
  Make(7, 40, 40, 0xEEu);
  Run(PartsBuiltRun, {7, 0, 0, 6, 0, 0, 2, 2, 0xF000, 0, 0});
  EXPECT_EQ(cell(0, 0), 1u);
  EXPECT_EQ(cell(1, 0), 2u);
  EXPECT_EQ(cell(2, 0), 4u);
  EXPECT_EQ(cell(3, 0), 0xEEu);
  EXPECT_EQ(cell(0, 1), 0xEEu);

  // Placed past the destination's edge, or reading past the strip: clipped, no fault.
  Run(PartsBuiltRun, {7, 36, 36, 6, 28, 0, 2, 2, 0xFFFF, 100000, 100000});
  Run(PartsBuiltRun, {7, -5, -5, 6, 30, 1, 8, 8, 0xFFFF, 3, 3});
  Run(PartsBuiltRun, {7, 0, 0, 99, 0, 0, 2, 2, 0xFFFF, 1, 1});  // empty source
}

}  // namespace
