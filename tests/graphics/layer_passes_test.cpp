// The composition passes: collect with the masks, the sort, the overlay
// save-under cycle, the cursor pass and what the frame presents.
#include <vector>

#include "tests/graphics/layer_fixture.h"
#include "text/message_window.h"

namespace {

std::vector<int32_t> Listed() { return std::vector<int32_t>(DrawList, DrawList + DrawListCount); }

bool Eq(const DXGLRect& a, const DXGLRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(LayerTest, CollectFollowsChangesAndMasks) {
  Make(5, 8, 8, 0xFFFFFFFFu);
  ChrRec* a = Sprite(1, 5, 8, 8, 0, 0);
  ChrRec* b = Sprite(2, 5, 8, 8, 0, 0);
  ChrRec* c = Sprite(3, 5, 8, 8, 0, 0);
  a->outMask = 0x4;
  a->inMask = 0;
  b->outMask = 0;
  b->inMask = 0x4;
  c->outMask = 0;
  c->inMask = 0;
  b->changed = c->changed = 0;
  LayerCollect();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2}));  // b is touched by a's mark; c only redraws for itself
  a->changed = 0;
  c->changed = 1;
  LayerCollect();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{3}));
  c->changed = 0;
  LayerCollect();
  EXPECT_EQ(DrawListCount, 0);
  FullRedraw = 1;
  LayerCollect();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));
  FullRedraw = 0;
  ForceNoDrawFlag = 1;
  a->changed = 1;
  LayerCollect();
  EXPECT_EQ(DrawListCount, 0);
  ForceNoDrawFlag = 0;

  // Overlays are listed without a test outside overlay mode; in it, kind 2
  // counts as normal and kind 3 is left out.
  b->kind = 2;
  c->kind = 3;
  LayerCollect();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(DrawOverlayCount, 2);
  OverlayMode = 1;
  LayerCollect();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(DrawOverlayCount, 0);
}

TEST_F(LayerTest, SortByPriorityThenNumber) {
  Make(5, 8, 8, 0xFFFFFFFFu);
  // Created in scrambled order; ten of equal priority among others.
  const int order[] = {40, 7, 33, 2, 18, 25, 11, 3, 39, 5, 60, 61, 62, 63, 64, 65, 66, 67};
  for (int n : order) Sprite(n, 5, 8, 8, 0, 0)->priority = n >= 60 ? -(n % 3) : 5;
  LayerCollect();
  LayerSort();
  const std::vector<int32_t> want = {62, 65, 61, 64, 67, 60, 63, 66, 2, 3, 5, 7, 11, 18, 25, 33, 39, 40};
  EXPECT_EQ(Listed(), want);
  // A long list in reverse priority order exercises the wider gaps.
  TasksReset();
  for (int n = 0; n < 1500; ++n) Sprite(n, 5, 8, 8, 0, 0)->priority = (1500 - n) / 7;
  LayerCollect();
  LayerSort();
  ASSERT_EQ(DrawListCount, 1500);
  for (int i = 1; i < DrawListCount; ++i) {
    const ChrRec* p = ChrTable[DrawList[i - 1]];
    const ChrRec* q = ChrTable[DrawList[i]];
    ASSERT_TRUE(p->priority < q->priority || (p->priority == q->priority && DrawList[i - 1] < DrawList[i])) << i;
  }
}

TEST_F(LayerTest, MainPassDrawsNormalLayersAndTheFrameIsPresentedWhole) {
  Make(5, 4, 4, 0xFF00FF00u);
  Sprite(1, 5, 4, 4, 10, 10);
  EXPECT_EQ(DrawStep(), 1);
  EXPECT_EQ(Px(1001, 10, 10), 0xFF00FF00u);
  EXPECT_EQ(ChrTable[1]->changed, 0);
  EXPECT_EQ(DrawStep(), 0);  // nothing changed: nothing presented
  ForceNoDrawFlag = 1;
  ChrTable[1]->changed = 1;
  EXPECT_EQ(DrawStep(), 0);
  EXPECT_EQ(ChrTable[1]->changed, 1);  // kept for a later frame
}

// An overlay (kind 2) over a background, with its save-under (kind 3) that
// keeps the page under it in surface 7.
class OverlayCycle : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Make(5, 800, 600, 0xFF202020u);  // background
    Make(6, 10, 10, 0xFFFF0000u);    // overlay picture
    Make(7, 10, 10, 0);              // save surface
    Sprite(1, 5, 800, 600, 0, 0);
    ChrRec* o = Sprite(2, 6, 10, 10, 100, 100);
    o->kind = 2;
    o->priority = 10;
    ChrRec* s = Sprite(3, 7, 10, 10, 0, 0);
    s->kind = 3;
    s->followChr = 2;
    s->shown = 0;
    s->priority = 9;
  }
};

TEST_F(OverlayCycle, MovingTheOverlayRestoresItsOldPlace) {
  EXPECT_EQ(DrawStep(), 1);
  EXPECT_EQ(Px(1001, 100, 100), 0xFFFF0000u);
  EXPECT_EQ(Px(7, 0, 0), 0xFF202020u);  // the background under it was saved
  DrawStep();                           // the settling frame after the first show

  // Paint a mark the save-under does not know: the restore must bring the
  // saved background back, not keep whatever is on the page.
  ChrTable[2]->x = 300;
  ChrTable[2]->changed = 1;
  Px(1001, 50, 50) = 0xFF123456u;
  EXPECT_EQ(DrawStep(), 2);  // only the overlay changed: the main pass drew nothing
  EXPECT_EQ(Px(1001, 100, 100), 0xFF202020u);
  EXPECT_EQ(Px(1001, 300, 100), 0xFFFF0000u);
  EXPECT_EQ(Px(1001, 50, 50), 0xFF123456u);
  ASSERT_EQ(DirtyRectCount, 2);
  EXPECT_TRUE(Eq(DirtyRects[0], {100, 100, 110, 110}));
  EXPECT_TRUE(Eq(DirtyRects[1], {300, 100, 310, 110}));

  // Hiding it restores the last place and draws nothing new.
  ChrTable[2]->shown = 0;
  ChrTable[2]->changed = 1;
  DrawStep();
  EXPECT_EQ(Px(1001, 300, 100), 0xFF202020u);
  EXPECT_EQ(DrawStep(), 0);
}

TEST_F(OverlayCycle, FullRedrawAndOverlayMode) {
  DrawStep();
  DrawStep();
  FullRedraw = 1;
  EXPECT_EQ(DrawStep(), 1);
  EXPECT_EQ(Px(1001, 100, 100), 0xFFFF0000u);
  // Overlay mode: the overlay is drawn with the normal layers, the save-under not at all.
  OverlayMode = 1;
  FullRedraw = 1;
  ChrTable[2]->x = 200;
  EXPECT_EQ(DrawStep(), 1);
  EXPECT_EQ(Px(1001, 200, 100), 0xFFFF0000u);
  EXPECT_EQ(LayerOverlayPass(0), 0);
}

class CursorPassTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    CursorReset();
    CurHideValue = 0;
    MsgHideState = 0;
    Make(998, 64, 64, 0xFF0000FFu);
    Make(999, 64, 64, 0);
    Px(998, 0, 0) = 0xFF00FF00u;  // the transparent green
    Px(998, 1, 0) = 0x0000FF00u;  // green without alpha is drawn
    CurAnimTable[0][0] = {4, 0, 0, 0, 8, 8, 2, 2};
    CurAnimTable[0][1] = {4, -2, 8, 0, 8, 8, 2, 2};
    CurMode = 1;
    Make(5, 800, 600, 0xFF404040u);
    Sprite(1, 5, 800, 600, 0, 0);
    CursorPos = {100, 100};
  }
};

TEST_F(CursorPassTest, MovingCursorRestoresAndPresentsBothPlaces) {
  EXPECT_EQ(DrawStep(), 1);
  EXPECT_EQ(Px(1001, 98, 98), 0xFF404040u);  // key green left the page as it was
  EXPECT_EQ(Px(1001, 99, 98), 0x0000FF00u);
  EXPECT_EQ(Px(1001, 100, 100), 0xFF0000FFu);
  CursorPos = {200, 150};
  EXPECT_EQ(DrawStep(), 2);
  EXPECT_EQ(Px(1001, 100, 100), 0xFF404040u);  // old place back from surface 999
  EXPECT_EQ(Px(1001, 200, 150), 0xFF0000FFu);
  ASSERT_EQ(DirtyRectCount, 2);
  EXPECT_TRUE(Eq(DirtyRects[0], {98, 98, 106, 106}));
  EXPECT_TRUE(Eq(DirtyRects[1], {198, 148, 206, 156}));
  EXPECT_EQ(MsgKeyIconDrawn, 1u);

  // Hidden by the hide word: the old place is restored, nothing drawn.
  CurHideValue = 1;
  EXPECT_EQ(CursorPass(0), 0);
  EXPECT_EQ(Px(1001, 200, 150), 0xFF404040u);
  EXPECT_EQ(MsgKeyIconDrawn, 0u);
}

TEST_F(CursorPassTest, AnimationSteppingStaysInsideTheTable) {
  PassLogicFrames = 5;  // past frame 0's 4 frames: frame 1 (x 8)
  Px(998, 8 + 2, 2) = 0xFFABCDEFu;
  DrawStep();
  EXPECT_EQ(Px(1001, 100, 100), 0xFFABCDEFu);
  // Frame 1 steps back by -2 + 1 = -1 to frame 0; a zero duration stops the stepping.
  CurAnimTable[0][0].frames = 0;
  PassLogicFrames = 100;
  CursorPos = {300, 300};
  DrawStep();
  EXPECT_EQ(Px(1001, 300, 300), 0xFF0000FFu);
  CursorPos = {310, 300};
  DrawStep();  // would loop for ever if a zero duration were stepped through
  EXPECT_EQ(Px(1001, 310, 300), 0xFF0000FFu);
}

}  // namespace
