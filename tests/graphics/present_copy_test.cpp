/*
 * Checks rectangle copies between surfaces at two levels. Some tests put recording functions into
 * the blit table and inspect which entry was called and with what arguments; the others leave the
 * table as the reset set it and read the resulting pixels. The recorders append to one shared
 * list, which the fixture clears before each test while it also resets the surfaces and the blit
 * state. A test that wants recorders must therefore install them itself before its first copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/kernels/blt_table.h"
#include "graphics/present.h"
#include "graphics/surface.h"

namespace {

// One captured kernel call. Rectangles are held by value because the pointers a kernel receives
// need not outlive the call, and the two flags tell a null clip from a clip that happens to be all
// zeros.
struct KernelCall {
  int entry;
  int32_t dst, src;
  DXGLRect dstRect, srcRect, dstClip, srcClip;
  bool hasDstClip, hasSrcClip;
  int32_t tone[4];
  uint32_t key;
  const ChrRec* state;
};
// Global because the table holds plain function pointers, which can carry no fixture pointer.
std::vector<KernelCall> calls;

// Each value of kEntry makes a separate function with its own address, so a recorded call reveals
// which table slot was chosen. It returns 1, the result the tests expect back from a copy that
// draws.
template <int kEntry>
int32_t Recorder(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t*, int32_t src,
                 const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t*, int32_t, int32_t, int32_t,
                 const int32_t*, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  KernelCall c{};
  c.entry = kEntry;
  c.dst = dst;
  c.src = src;
  c.dstRect = *dstRect;
  c.srcRect = *srcRect;
  c.hasDstClip = dstClip != nullptr;
  c.hasSrcClip = srcClip != nullptr;
  if (dstClip) c.dstClip = *dstClip;
  if (srcClip) c.srcClip = *srcClip;
  // Reads four integers with no null check, so the copy routines must pass a tone vector even for
  // a plain copy.
  std::memcpy(c.tone, toneVec, sizeof c.tone);
  c.key = colourKey;
  // BltCurChr is a global, so it is sampled during the call, when it shows the state the kernel
  // would draw with.
  c.state = BltCurChr;
  calls.push_back(c);
  return 1;
}

bool Same(const DXGLRect& a, const DXGLRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Callers index the result as rows of exactly the surface's width, which relies on there being no
// padding between rows.
uint32_t* Pixels(int slot) { return reinterpret_cast<uint32_t*>(DXGLlockSurf(slot, 1)); }

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DXGLsurfReset();
    BltReset();
    calls.clear();
    // The array has no initialiser, so every slot is nulled before two are filled; a copy that
    // picked another entry would call null and not a random address.
    for (BltKernel& k : fake_) k = nullptr;
    fake_[0] = &Recorder<0>;
    fake_[1] = &Recorder<1>;
  }
  // UseRecorders leaves the global table pointer aimed at a member of this fixture, so the blit
  // state is reset before that memory goes away.
  void TearDown() override {
    BltReset();
    DXGLsurfReset();
  }
  void UseRecorders() { BltTablePtr = fake_; }
  BltKernel fake_[kBltSlots];
};

TEST_F(CopyTest, KeySelectsTheEntryAndBoundsAreTheClips) {
  UseRecorders();
  ASSERT_EQ(DXGLmakeSurf(1, 40, 30, 0), 1);
  ASSERT_EQ(DXGLmakeSurf(1002, 800, 600, 0), 1);
  const DXGLRect s{5, 5, 25, 15}, d{100, 200, 120, 210};
  // The key picks the entry: 0xFFFFFF goes to entry 0, while 0x00FF00FF and also 0 go to entry 1.
  EXPECT_EQ(DXGLcopyRect(1, &s, 1002, &d, 0xFFFFFF), 1);
  EXPECT_EQ(DXGLcopyRect(1, &s, 1002, &d, 0x00FF00FF), 1);
  EXPECT_EQ(DXGLcopy(1, &s, 1005, &d, 0), 1);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].entry, 0);
  EXPECT_EQ(calls[1].entry, 1);
  EXPECT_EQ(calls[2].entry, 1);
  EXPECT_EQ(calls[1].key, 0x00FF00FFu);
  for (const KernelCall& c : calls) {
    EXPECT_EQ(c.src, 1);
    EXPECT_EQ(c.dst, 1002) << "logical numbers reach the kernel as physical ones";
    EXPECT_TRUE(Same(c.srcRect, s));
    EXPECT_TRUE(Same(c.dstRect, d));
    ASSERT_TRUE(c.hasSrcClip && c.hasDstClip);
    EXPECT_TRUE(Same(c.srcClip, {0, 0, 40, 30}));
    EXPECT_TRUE(Same(c.dstClip, {0, 0, 800, 600}));
    // The OR is zero only if all four tone values are zero.
    EXPECT_EQ(c.tone[0] | c.tone[1] | c.tone[2] | c.tone[3], 0);
    EXPECT_EQ(c.state, &BltDefaultState);
  }
  // Read after three copies, so these defaults must also have survived being used for drawing.
  EXPECT_EQ(BltChrInt(&BltDefaultState, kChrDrawBits), 0x10003);
  EXPECT_EQ(BltChrInt(&BltDefaultState, kChrLevel), 255);
  EXPECT_EQ(BltChrInt(&BltDefaultState, kChrBrightness), 255);
}

TEST_F(CopyTest, NothingDrawnWhenEitherSideIsEmpty) {
  UseRecorders();
  ASSERT_EQ(DXGLmakeSurf(1, 40, 30, 0), 1);
  ASSERT_EQ(DXGLmakeSurf(2, 20, 20, 0), 1);
  struct Case {
    int src, dst;
    DXGLRect s, d;
  } cases[] = {
      {1, 2, {40, 0, 50, 10}, {0, 0, 10, 10}},     // source wholly right of the source surface
      {1, 2, {-20, -20, -5, -5}, {0, 0, 15, 15}},  // wholly above and left
      {1, 2, {0, 0, 10, 10}, {20, 0, 30, 10}},     // destination wholly outside
      {1, 2, {35, 0, 45, 10}, {-5, 0, 5, 10}},     // each inside alone, but the parts do not meet
      {1, 2, {5, 5, 5, 9}, {0, 0, 0, 4}},          // empty rectangles
      {1, 3, {0, 0, 5, 5}, {0, 0, 5, 5}},          // empty destination slot
      {4, 2, {0, 0, 5, 5}, {0, 0, 5, 5}},          // empty source slot
      {1, 1008, {0, 0, 5, 5}, {0, 0, 5, 5}},       // outside the table
  };
  // In the fourth case the source keeps only its columns 0 to 4 and the destination only its
  // columns 5 to 9. No column is visible on both sides, so nothing may be drawn although each
  // rectangle touches its surface.
  for (const Case& c : cases) EXPECT_EQ(DXGLcopyRect(c.src, &c.s, c.dst, &c.d, 0xFFFFFF), 0);
  // The kernel must not be called at all, not even with an empty rectangle.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(DXGLcopy(3, &cases[0].s, 2, &cases[0].d, 0xFFFFFF), 0);
}

TEST_F(CopyTest, PartialOverlapIsClippedOnBothSidesAlike) {
  ASSERT_EQ(DXGLmakeSurf(1, 10, 10, 0), 1);
  ASSERT_EQ(DXGLmakeSurf(2, 10, 10, 0), 1);
  uint32_t* src = Pixels(1);
  // Each pixel holds its own index under an opaque alpha, so none equals the 0 expected where
  // nothing was drawn.
  for (int i = 0; i < 100; ++i) src[i] = 0xFF000000u | static_cast<uint32_t>(i);
  // Source {-3, 2, 7, 6} reaches left of the surface; destination {4, 0, 14, 4} beyond the right.
  const DXGLRect s{-3, 2, 7, 6}, d{4, 0, 14, 4};
  EXPECT_EQ(DXGLcopyRect(1, &s, 2, &d, 0xFFFFFF), 1);
  const uint32_t* out = Pixels(2);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Destination x = 4 + (sx + 3); visible where sx >= 0 and x < 10, y < 4.
      const int sx = x - 7, sy = y + 2;
      // The three source columns left of the surface also move the destination start from 4 to 7,
      // and the right edge cuts at 10. Three columns of four rows remain: (7, 0) takes source
      // pixel (0, 2), index 20.
      const uint32_t want = (y < 4 && sx >= 0 && x < 10) ? src[sy * 10 + sx] : 0u;
      ASSERT_EQ(out[y * 10 + x], want) << x << "," << y;
    }
  }
}

TEST_F(CopyTest, ColourKeySkipsMatchingPixels) {
  ASSERT_EQ(DXGLmakeSurf(1, 4, 1, 0), 1);
  ASSERT_EQ(DXGLmakeSurf(2, 4, 1, 0), 1);
  uint32_t* src = Pixels(1);
  src[0] = 0xFF112233;
  src[1] = 0x00FF00FF;
  src[2] = 0xFF445566;
  src[3] = 0x00FF00FF;
  // A background unlike any source pixel makes a skipped pixel distinguishable from one written as
  // zero.
  DXGLfillRect(2, nullptr, 0xFFABCDEF);
  const DXGLRect r{0, 0, 4, 1};
  EXPECT_EQ(DXGLcopyRect(1, &r, 2, &r, 0x00FF00FF), 1);
  const uint32_t* out = Pixels(2);
  EXPECT_EQ(out[0], 0xFF112233u);
  EXPECT_EQ(out[1], 0xFFABCDEFu);
  EXPECT_EQ(out[2], 0xFF445566u);
  EXPECT_EQ(out[3], 0xFFABCDEFu);
}

TEST_F(CopyTest, SmallDestinationIsNeverWrittenPast) {
  // A copy of page-sized rectangles into a small surface: both routines keep
  // to the small surface's 8x4 pixels.
  ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, 0), 1);
  DXGLfillRect(1001, nullptr, 0xFF00FF00);
  ASSERT_EQ(DXGLmakeSurf(5, 8, 4, kSurfHeap), 1);
  const DXGLRect whole{0, 0, 800, 600};
  EXPECT_EQ(DXGLcopyRect(1001, &whole, 5, &whole, 0xFFFFFF), 1);
  // Index 31 is column 7 of row 3, the last of the 32 pixels.
  EXPECT_EQ(Pixels(5)[31], 0xFF00FF00u);
  // Cleared between the two routines, so the second cannot pass on pixels left by the first.
  DXGLfillRect(5, nullptr, 0);
  EXPECT_EQ(DXGLcopy(1001, &whole, 5, &whole, 0xFFFFFF), 1);
  EXPECT_EQ(Pixels(5)[0], 0xFF00FF00u);
  EXPECT_EQ(Pixels(5)[31], 0xFF00FF00u);
  // And the other way: a small source copied onto the page draws its own size only.
  DXGLfillRect(1001, nullptr, 0);
  EXPECT_EQ(DXGLcopy(5, &whole, 1001, &whole, 0xFFFFFF), 1);
  const uint32_t* page = Pixels(1001);
  // Column 7 of row 3 is the last pixel drawn; the next column and the next row must keep the zero
  // fill.
  EXPECT_EQ(page[3 * 800 + 7], 0xFF00FF00u);
  EXPECT_EQ(page[3 * 800 + 8], 0u);
  EXPECT_EQ(page[4 * 800], 0u);
}

}  // namespace
