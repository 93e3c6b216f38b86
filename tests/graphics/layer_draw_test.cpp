// LayerDraw: the rectangles, clips, vectors and kernel entry it hands over,
// caught by a table of recording kernels, and a few real draws.
#include <array>
#include <utility>

#include "tests/graphics/layer_fixture.h"

namespace {

struct KernelCall {
  int calls = 0;
  int entry = -1;
  int32_t dst = 0, src = 0, prm0 = 0;
  DXGLRect d{}, s{}, clip{};
  bool srcClip = false;
  DXGLRect srcClipRect{};
  int32_t srcVec[4]{}, dstVec[4]{}, tone[4]{};
  const int32_t* prm = nullptr;
  uint32_t key = 0;
  const ChrRec* cur = nullptr;
};
KernelCall Last;

// The slot number is a template argument because a kernel is not told which entry it was called
// through; one instance per slot lets the call record it. Rectangles and vectors are copied, as
// the caller's may be gone once it returns, while prm is kept as a bare pointer. Only srcClip is
// tested for null: the other rectangles, the destination clip and the three vectors must be
// present.
template <int I>
int32_t Record(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
               const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t,
               int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t key) {
  ++Last.calls;
  Last.entry = I;
  Last.dst = dst;
  Last.d = *dstRect;
  Last.clip = *dstClip;
  Last.src = src;
  Last.s = *srcRect;
  Last.srcClip = srcClip != nullptr;
  if (srcClip) Last.srcClipRect = *srcClip;
  for (int i = 0; i < 4; ++i) {
    Last.srcVec[i] = srcVec[i];
    Last.dstVec[i] = dstVec[i];
    Last.tone[i] = toneVec[i];
  }
  Last.prm0 = prm0;
  Last.prm = prm;
  Last.key = key;
  // Taken during the call, because the tests expect BltCurChr to be null again once LayerDraw has
  // returned.
  Last.cur = BltCurChr;
  return 1;
}

// Expands the indices in order, so element i of the array is Record<i> and Last.entry equals the
// slot that was used.
template <size_t... I>
constexpr std::array<BltKernel, kBltSlots> MakeTable(std::index_sequence<I...>) {
  return {Record<I>...};
}
const std::array<BltKernel, kBltSlots> RecordingTable = MakeTable(std::make_index_sequence<kBltSlots>());

bool Eq(const DXGLRect& a, const DXGLRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class LayerDrawTest : public LayerTest {
 protected:
  // The base set-up resets the surfaces and the kernel state, so surface 5 and the recording table
  // have to be put in place after it.
  void SetUp() override {
    LayerTest::SetUp();
    Make(5, 64, 64, 0xFF102030u);
    Last = KernelCall{};
    BltTablePtr = RecordingTable.data();
  }
  ChrRec* c = nullptr;
};

TEST_F(LayerDrawTest, UnscaledRectanglesClipsAndState) {
  c = Sprite(3, 5, 20, 10, 100, 50);
  c->srcX = 4;
  c->srcY = 2;
  c->originX = 5;
  c->originY = 3;
  LayerDraw(1001, 3, nullptr);
  ASSERT_EQ(Last.calls, 1);
  EXPECT_EQ(Last.entry, 0);
  EXPECT_EQ(Last.dst, 1001);
  EXPECT_TRUE(Eq(Last.s, {4, 2, 24, 12}));
  // The origin is subtracted from the position: 100 - 5 = 95 and 50 - 3 = 47, then the 20 x 10
  // size is added.
  EXPECT_TRUE(Eq(Last.d, {95, 47, 115, 57}));
  EXPECT_TRUE(Eq(Last.clip, {0, 0, 800, 600}));
  EXPECT_TRUE(Last.srcClip);
  EXPECT_TRUE(Eq(Last.srcClipRect, {0, 0, 64, 64}));
  EXPECT_EQ(Last.cur, c);
  EXPECT_EQ(BltCurChr, nullptr);
  EXPECT_TRUE(Eq(LastDrawRect, {95, 47, 115, 57}));
  EXPECT_EQ(Last.key, 0xFFFFFFu);
  EXPECT_EQ(Last.prm, nullptr);
  const int32_t defaults[4] = {255, 255, 255, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Last.srcVec[i], defaults[i]);
    EXPECT_EQ(Last.dstVec[i], 0);
    EXPECT_EQ(Last.tone[i], 0);
  }
}

TEST_F(LayerDrawTest, ExactOneTestAndMirror) {
  c = Sprite(3, 5, 20, 10, 100, 50);
  c->scaleY = 1.000001f;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.entry, 8);  // the size hardly changes, but it is not exactly 1.0

  c->srcX = 10;
  c->scaleX = -1.0f;
  c->scaleY = 1.0f;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.entry, 8);
  // A mirrored source runs backwards from its last column, 10 + 20 - 1 = 29, to 9, one before the
  // first. The destination stays in ascending order and ends at x - 1 = 99, exclusive, so it
  // covers columns 79 to 98.
  EXPECT_EQ(Last.s.left, 29);
  EXPECT_EQ(Last.s.right, 9);
  EXPECT_EQ(Last.d.left, 79);
  EXPECT_EQ(Last.d.right, 99);

  // Scaled by 2 with an origin: left = x - trunc(ox * 2).
  c->scaleX = 2.0f;
  c->originX = 10;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.d.left, 80);
  // The width of 20 doubles to 40, and 80 + 40 = 120.
  EXPECT_EQ(Last.d.right, 120);
}

TEST_F(LayerDrawTest, BlendModesAndLevels) {
  struct Case {
    int32_t mode, level;
    float scale;
    bool drawn;
    int entry;
    std::array<int32_t, 4> src, dst;
  };
  // Mode 1 weighs the source by the level and the destination by 255 minus it, unclamped: 100
  // gives 155 and -5 gives 260. At 255 or 256 unscaled it becomes the plain entry 0, but scaled it
  // keeps a blending entry, 14. Modes 2 and 3 leave the destination at 255, mode 3 negates the
  // level, and both draw nothing at 0 or below. Mode 7 draws as a plain copy and ignores its
  // level.
  const Case cases[] = {
      {1, 255, 1.0f, true, 0, {255, 255, 255, 0}, {0, 0, 0, 0}},
      {1, 256, 1.0f, true, 0, {255, 255, 255, 0}, {0, 0, 0, 0}},
      {1, 255, 2.0f, true, 14, {255, 255, 255, 255}, {0, 0, 0, 0}},
      {1, 100, 1.0f, true, 6, {100, 100, 100, 100}, {155, 155, 155, 155}},
      {1, -5, 1.0f, true, 6, {-5, -5, -5, -5}, {260, 260, 260, 260}},
      {2, 0, 1.0f, false, 0, {}, {}},
      {2, -3, 1.0f, false, 0, {}, {}},
      {3, 0, 1.0f, false, 0, {}, {}},
      {2, 40, 1.0f, true, 6, {40, 40, 40, 40}, {255, 255, 255, 255}},
      {3, 40, 1.0f, true, 6, {-40, -40, -40, -40}, {255, 255, 255, 255}},
      {7, 40, 1.0f, true, 0, {255, 255, 255, 0}, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    c = Sprite(3, 5, 20, 10, 100, 50);
    c->blendMode = k.mode;
    c->level = k.level;
    c->scaleX = k.scale;
    Last = KernelCall{};
    // A marker value, so that a refused draw can be shown to leave LastDrawRect alone.
    LastDrawRect = {1, 2, 3, 4};
    LayerDraw(1001, 3, nullptr);
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " level " << k.level << " scale " << k.scale);
    ASSERT_EQ(Last.calls, k.drawn ? 1 : 0);
    if (!k.drawn) {
      EXPECT_TRUE(Eq(LastDrawRect, {1, 2, 3, 4}));
      continue;
    }
    EXPECT_EQ(Last.entry, k.entry);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Last.srcVec[i], k.src[i]);
      EXPECT_EQ(Last.dstVec[i], k.dst[i]);
    }
  }
}

TEST_F(LayerDrawTest, BrightnessToneAndKey) {
  c = Sprite(3, 5, 20, 10, 100, 50);
  c->brightness = 128;
  c->toneColour = 0x0000FF;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.entry, 4);
  const int32_t src[4] = {128, 128, 128, 0}, tone[4] = {127, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Last.srcVec[i], src[i]);
    EXPECT_EQ(Last.tone[i], tone[i]);
  }
  c->toneColour = 0x0064C8;  // blue 200, green 100
  c->colourKey = 0x00FF00FF;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.entry, 5);
  // The tone is weighted by what brightness leaves over, 255 - 128 = 127, and cut to a whole
  // number: 200 * 127 / 255 = 99.6 gives 99, and 100 gives 49.
  EXPECT_EQ(Last.tone[0], 99);
  EXPECT_EQ(Last.tone[1], 49);
  EXPECT_EQ(Last.key, 0x00FF00FFu);
}

TEST_F(LayerDrawTest, EffectsClipsAndRefusedNumbers) {
  c = Sprite(3, 5, 20, 10, 100, 50);
  c->prmRec = ExtPrmAlloc(3);
  // Operation 0 sets the value that arrives as prm0, and operation 1 the first element of the prm
  // array.
  ExtPrmOp(c->prmRec, 0, 77, 0);
  ExtPrmOp(c->prmRec, 1, 5, 0);
  c->effect = 4;
  c->scaleX = 3.0f;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.entry, 35);  // e + 31, whatever the scale
  EXPECT_EQ(Last.prm0, 77);
  ASSERT_NE(Last.prm, nullptr);
  EXPECT_EQ(Last.prm[0], 5);

  // A clip rectangle that misses the destination passes an empty clip.
  c->effect = 0;
  c->scaleX = 1.0f;
  c->clipIndex = ClipRectSlot(3, {900, 0, 1000, 100});
  LayerDraw(1001, 3, nullptr);
  EXPECT_TRUE(Last.clip.right <= Last.clip.left);
  // The caller's clip is cut by the table entry.
  c->clipIndex = ClipRectSlot(3, {50, 0, 300, 300});
  const DXGLRect mine{0, 40, 200, 600};
  LayerDraw(1001, 3, &mine);
  // Each edge is the tighter of the two: left 50 and bottom 300 come from the table entry, top 40
  // and right 200 from the caller.
  EXPECT_TRUE(Eq(Last.clip, {50, 40, 200, 300}));

  // Numbers outside their tables draw nothing.
  struct Bad {
    int field;
    int32_t value;
  };
  const Bad bad[] = {{27, 16}, {27, -1}, {25, 49}, {25, -1}, {3, 1008}, {3, -2}};
  for (const Bad& b : bad) {
    c = Sprite(3, 5, 20, 10, 100, 50);
    // The field is a 32-bit word index into ChrRec, so the list of bad values depends on the
    // record's layout and must follow it if members move.
    reinterpret_cast<int32_t*>(c)[b.field] = b.value;
    Last = KernelCall{};
    LayerDraw(1001, 3, nullptr);
    EXPECT_EQ(Last.calls, 0) << "field " << b.field << " = " << b.value;
  }
  c = Sprite(3, 5, 20, 10, 100, 50);
  c->effect = 1;
  c->prmRec = 1502;
  LayerDraw(1001, 3, nullptr);
  EXPECT_EQ(Last.calls, 0);
  // An empty source slot still reaches the kernel, with no source clip.
  c = Sprite(3, 6, 20, 10, 100, 50);
  LayerDraw(1001, 3, nullptr);
  // The count still stands at 0 from the refused draw above, so 1 is this call alone.
  EXPECT_EQ(Last.calls, 1);
  EXPECT_FALSE(Last.srcClip);
  // Hidden, level 0, no such destination: nothing.
  Last = KernelCall{};
  c->shown = 0;
  LayerDraw(1001, 3, nullptr);
  // Each condition is undone before the next is tried, so no refusal hides another. The same
  // sprite did reach the kernel just above.
  c->shown = 1;
  c->level = 0;
  LayerDraw(1001, 3, nullptr);
  c->level = 255;
  LayerDraw(77, 3, nullptr);
  LayerDraw(1001, 9, nullptr);
  EXPECT_EQ(Last.calls, 0);
}

TEST_F(LayerTest, LayerDrawThroughTheRealKernels) {
  Make(5, 4, 4, 0xFF406080u);
  ChrRec* c = Sprite(1, 5, 4, 4, 10, 20);
  LayerDraw(1001, 1, nullptr);
  EXPECT_EQ(Px(1001, 10, 20), 0xFF406080u);
  EXPECT_EQ(Px(1001, 13, 23), 0xFF406080u);
  EXPECT_EQ(Px(1001, 14, 20), 0xFF000000u);
  // Mirrored by -2: the 4 pixels cover the 8 columns 91-98, the first
  // source column at the right.
  Px(5, 0, 0) = 0xFF0000FFu;
  c->x = 100;
  c->scaleX = -2.0f;
  LayerDraw(1001, 1, nullptr);
  EXPECT_EQ(Px(1001, 98, 20), 0xFF0000FFu);
  EXPECT_EQ(Px(1001, 97, 20), 0xFF0000FFu);
  EXPECT_EQ(Px(1001, 96, 20), 0xFF406080u);
  EXPECT_EQ(Px(1001, 91, 20), 0xFF406080u);
  EXPECT_EQ(Px(1001, 90, 20), 0xFF000000u);
  // Column 99 is the exclusive right edge, x - 1, so it and column 90 keep the page's fill.
  EXPECT_EQ(Px(1001, 99, 20), 0xFF000000u);
}

}  // namespace
