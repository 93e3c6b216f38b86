/*
 * Presents pages to the headless display and reads back what it would show, along with its counts
 * of presents and of vertical syncs. Each page pixel has its own value, so a shifted, stale or
 * missing pixel is recognisable by its colour. The fixture starts an 800 x 600 display and paints
 * slot 1001 before every test. Shake, vsync, the drawing ban and the lost-device mark are globals
 * that tests set directly, so the resets on both sides of a test keep them from reaching the next
 * one.
 */
#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/display.h"

namespace {

// The screen is opaque, so expected values are the page's pixels with this alpha ORed in, and
// uncovered areas are exactly this colour.
constexpr uint32_t kBlack = 0xFF000000u;

// A value unique to each pixel of an 800x600 page.
uint32_t Pattern(int x, int y, uint32_t salt = 0) { return (static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x)) ^ salt; }

// Pattern puts y above the low 12 bits, which x never exceeds at 800 columns: (1, 2) gives 0x2001.
// The largest value stays below bit 24, leaving alpha clear. A salt changes the whole page, so
// pixels of an earlier paint can be told from new ones.
void PaintPage(int slot, uint32_t salt = 0) {
  DXGLSurf* page = DXGLSurfTable[slot];
  uint8_t* p = DXGLlockSurf(slot, 1);
  for (int y = 0; y < page->height; ++y)
    for (int x = 0; x < page->width; ++x)
      reinterpret_cast<uint32_t*>(p + y * page->pitch)[x] = Pattern(x, y, salt);
}

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before anything else so that the present counts in the tests start at zero.
    platform::GetHeadlessDisplay().Clear();
    DXGLdisplayReset();
    DXGLpresentReset();
    ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
    // Must follow DXGLinit, which creates the page that is painted here.
    PaintPage(1001);
  }
  void TearDown() override {
    DXGLdisplayReset();
    DXGLpresentReset();
    platform::GetHeadlessDisplay().Clear();
  }
  static const platform::HeadlessDisplay& Shown() { return platform::GetHeadlessDisplay(); }
  // Valid only after a present has delivered a page, and only for rows of 800 pixels without
  // padding.
  static uint32_t At(int x, int y) { return Shown().LastPage()[y * 800 + x]; }
};

TEST_F(PresentTest, WholePageAsTheScreenShowsIt) {
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  ASSERT_NE(Shown().LastPage(), nullptr);
  EXPECT_EQ(Shown().LastWidth(), 800);
  EXPECT_EQ(Shown().LastHeight(), 600);
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 3) ASSERT_EQ(At(x, y), Pattern(x, y) | kBlack) << x << "," << y;
  EXPECT_EQ(Shown().VsyncCount(), 1u);
  // With the flag off the page is still presented, but the vsync count must stay where it was.
  VsyncFlag = 0;
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  EXPECT_EQ(Shown().PresentCount(), 2u);
  EXPECT_EQ(Shown().VsyncCount(), 1u);
  EXPECT_EQ(DXGLDeviceLost, 0);
}

TEST_F(PresentTest, ShakenPagesLeaveBlackStrips) {
  struct Case {
    int32_t sx, sy;
  } cases[] = {{10, 0}, {-5, -7}, {0, 12}, {3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shake " << c.sx << "," << c.sy);
    // Both values are written for each case, so no shake carries over from the case before.
    ScreenShake[0] = c.sx;
    ScreenShake[1] = c.sy;
    ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
    int wrong = 0;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        // Screen pixel (x, y) shows page pixel (x - sx, y - sy). With a shake of (-5, -7) the
        // corner shows page pixel (5, 7), and the last 5 columns and 7 rows fall outside the page
        // and must be black.
        const int px = x - c.sx, py = y - c.sy;
        const bool covered = px >= 0 && px < 800 && py >= 0 && py < 600;
        const uint32_t want = covered ? (Pattern(px, py) | kBlack) : kBlack;
        // The counter moves only on a mismatch, so it ends as the full total while just the first
        // three are reported.
        if (At(x, y) != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PresentTest, ShakeOfTenShowsTheRightOffset) {
  ScreenShake[0] = 10;
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(9, 599), kBlack);
  EXPECT_EQ(At(10, 0), Pattern(0, 0) | kBlack);
  EXPECT_EQ(At(799, 300), Pattern(789, 300) | kBlack);  // the page's last 10 columns are not shown
}

TEST_F(PresentTest, DirtyUnionLimitsWhatChanges) {
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  PaintPage(1001, 0x00ABC000);
  // The area between the two rectangles, such as (250, 200), is in the union and must change too.
  // The bounds are multiples of the loop step of 5, so the samples include the first column
  // outside, 310.
  const DXGLRect dirty[] = {{100, 100, 200, 150}, {300, 120, 310, 400}};  // union {100, 100, 310, 400}
  ASSERT_EQ(DXGLpresent(0, dirty, 2), 1);
  EXPECT_EQ(Shown().PresentCount(), 2u);
  for (int y = 0; y < 600; y += 5) {
    for (int x = 0; x < 800; x += 5) {
      const bool inside = x >= 100 && x < 310 && y >= 100 && y < 400;
      ASSERT_EQ(At(x, y), Pattern(x, y, inside ? 0x00ABC000 : 0) | kBlack) << x << "," << y;
    }
  }
}

TEST_F(PresentTest, DirtyUnionWhollyOffScreenPresentsNothing) {
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  const DXGLRect offScreen[] = {{900, 10, 950, 40}, {820, 700, 830, 720}};
  PaintPage(1001, 0x00111000);
  // The union starts at x 820, past the right edge. That counts as success, yet the display gets
  // no new page and keeps the old pixels.
  EXPECT_EQ(DXGLpresent(0, offScreen, 2), 1);
  EXPECT_EQ(Shown().PresentCount(), 1u);
  EXPECT_EQ(At(5, 5), Pattern(5, 5) | kBlack);
  // With a shake, the union limits the piece and the strips on the page and
  // on the screen alike.
  ScreenShake[0] = 10;
  // Page columns 0 to 49 move to 10 to 59 and are then cut at the union's right edge, 50. Screen
  // column 49 therefore shows page column 39, and columns 0 to 9 turn black down to row 49 only.
  const DXGLRect corner[] = {{0, 0, 50, 50}};
  EXPECT_EQ(DXGLpresent(0, corner, 1), 1);
  EXPECT_EQ(Shown().PresentCount(), 2u);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(9, 49), kBlack);
  EXPECT_EQ(At(9, 50), Pattern(9, 50) | kBlack) << "strip below the union: unchanged";
  EXPECT_EQ(At(10, 0), Pattern(0, 0, 0x00111000) | kBlack);
  EXPECT_EQ(At(49, 49), Pattern(39, 49, 0x00111000) | kBlack);
  EXPECT_EQ(At(50, 0), Pattern(50, 0) | kBlack) << "right of the union: unchanged";
  // A page area that the shake moves off the screen shows nothing.
  ScreenShake[0] = -20;
  // Page columns 0 to 3 land at -20 to -17, so nothing is left to present.
  const DXGLRect hidden[] = {{0, 0, 4, 4}};
  EXPECT_EQ(DXGLpresent(0, hidden, 1), 1);
  EXPECT_EQ(Shown().PresentCount(), 2u);
}

TEST_F(PresentTest, NothingWhileDrawingIsForbidden) {
  ForceNoDrawFlag = 1;
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  EXPECT_EQ(Shown().PresentCount(), 0u);
  // A forbidden present returns 0 like a failed one, but must not mark the device lost.
  EXPECT_EQ(DXGLDeviceLost, 0);
}

TEST_F(PresentTest, FailuresMarkTheDeviceLost) {
  platform::GetHeadlessDisplay().ResetDevice();
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  EXPECT_EQ(DXGLDeviceLost, 1);
  // The mark is cleared by hand before each next step, so every 1 seen below was set by the call
  // just made.
  DXGLDeviceLost = 0;
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 1);

  // From here the removals add up and are not undone, so the order of these steps matters.
  DXGLreleaseSurf(1003);
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  EXPECT_EQ(DXGLDeviceLost, 1);
  DXGLDeviceLost = 0;
  DXGLreleaseSurf(1002);
  EXPECT_EQ(DXGLpresent(1, nullptr, 1), 0);
  EXPECT_EQ(DXGLDeviceLost, 1);
  DXGLDeviceLost = 0;
  DXGLfree();
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  EXPECT_EQ(DXGLDeviceLost, 1);
}

TEST_F(PresentTest, FillIsLimitedToTheSurface) {
  // The rectangle is cut to the 4 x 3 surface: {2, 0, 50, 1} keeps columns 2 and 3 of one row. An
  // inverted rectangle or one wholly outside fills nothing, and the call still returns 1.
  struct Case {
    uint32_t flags;
    DXGLRect rect;
    int filled;  // pixels of the 4x3 surface that take the colour
  } cases[] = {
      {0, {-10, -10, 100, 100}, 12},
      {kSurfHeap, {1, 1, 3, 2}, 2},
      {kSurfForceDD, {2, 0, 50, 1}, 2},
      {0, {3, 3, 1, 1}, 0},
      {0, {500, 500, 600, 600}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DXGLmakeSurf(12, 4, 3, c.flags), 1);
    EXPECT_EQ(DXGLfillRect(12, &c.rect, 0x12345678), 1);
    const DXGLSurf* s = DXGLSurfTable[12];
    // Must be checked before the lock below, which gives a device surface its pixel pointer.
    EXPECT_EQ(s->flags & (kSurfHeap | kSurfDib) ? s->pixels != nullptr : s->pixels == nullptr, true)
        << "a device surface is left unlocked";
    const uint32_t* p = reinterpret_cast<const uint32_t*>(DXGLlockSurf(12, 1));
    int n = 0;
    for (int i = 0; i < 12; ++i) n += p[i] == 0x12345678;
    EXPECT_EQ(n, c.filled);
  }
  // A null rectangle means the whole surface, so the last pixel, index 11, changes as well.
  EXPECT_EQ(DXGLfillRect(12, nullptr, 7), 1);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(DXGLlockSurf(12, 1))[11], 7u);
  EXPECT_EQ(DXGLfillRect(13, nullptr, 7), 0);
  // Logical pages: 1002 is the other page.
  EXPECT_EQ(DXGLfillRect(1002, nullptr, 0x55), 1);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(DXGLSurfTable[1002]->pixels)[0], 0x55u);
  // The other page must keep its pattern, which shows the fill reached only one of the two.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(DXGLSurfTable[1001]->pixels)[0], Pattern(0, 0));
}

}  // namespace
