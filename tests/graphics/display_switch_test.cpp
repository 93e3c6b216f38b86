/*
 * Checks on the headless display how the screen is set up and how surfaces live through a change
 * of mode. DXGLinit fills slots 1000 to 1003, and DXGLchangeMode copies surfaces to the heap,
 * rebuilds the display and puts them back. The tests paint a pattern into surfaces, switch, and
 * compare pixels and record fields afterwards. The last test takes the same path from the window
 * code, with its messages pumped by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/display.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/display.h"

namespace {

// Gives each pixel its own value, salt + 1000 x y + x, so shifted rows or mixed-up surfaces show;
// this holds for widths up to 1000. Rows are stepped by pitch, which may exceed the width in
// bytes. The surface is left locked.
void Paint(int slot, uint32_t salt) {
  DXGLSurf* s = DXGLSurfTable[slot];
  uint8_t* p = DXGLlockSurf(slot, 1);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) reinterpret_cast<uint32_t*>(p + y * s->pitch)[x] = salt + static_cast<uint32_t>(y * 1000 + x);
}

// Counterpart of Paint for the same salt. It locks the surface too, so a check that a surface is
// unlocked has to come before it.
bool Painted(int slot, uint32_t salt) {
  DXGLSurf* s = DXGLSurfTable[slot];
  const uint8_t* p = DXGLlockSurf(slot, 1);
  if (!p) return false;
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x)
      if (reinterpret_cast<const uint32_t*>(p + y * s->pitch)[x] != salt + static_cast<uint32_t>(y * 1000 + x)) return false;
  return true;
}

// Goes over the full byte size and not just the visible pixels, so padding at the end of rows has
// to be zero as well.
bool AllZero(int slot) {
  DXGLSurf* s = DXGLSurfTable[slot];
  const uint8_t* p = DXGLlockSurf(slot, 1);
  for (int i = 0; i < s->byteSize; ++i)
    if (p[i]) return false;
  return true;
}

class DisplayTest : public ::testing::Test {
 protected:
  // The surface table, the settings and the headless display are global; without these resets a
  // test would start with the surfaces and mode list of the one before.
  void SetUp() override {
    platform::GetHeadlessDisplay().Clear();
    DXGLdisplayReset();
    DXGLpresentReset();
  }
  void TearDown() override {
    DXGLdisplayReset();
    platform::GetHeadlessDisplay().Clear();
  }
};

TEST_F(DisplayTest, InitMakesPrimaryPagesAndConversionSurface) {
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  EXPECT_EQ(DXGLDisplaySettings.width, 800);
  EXPECT_EQ(DXGLDisplaySettings.height, 600);
  EXPECT_EQ(DXGLDisplaySettings.bpp, 32);
  EXPECT_EQ(DXGLDisplaySettings.flags, 0x300u);
  for (int slot : {1000, 1001, 1002, 1003}) {
    ASSERT_EQ(DXGLisSurf(slot), 1) << slot;
    EXPECT_EQ(DXGLSurfTable[slot]->width, 800);
    EXPECT_EQ(DXGLSurfTable[slot]->height, 600);
    EXPECT_EQ(DXGLSurfTable[slot]->bitsPerPixel, 32);
  }
  EXPECT_EQ(DXGLSurfTable[1001]->flags, kSurfDib);
  EXPECT_EQ(DXGLSurfTable[1002]->flags, kSurfDib);
  EXPECT_EQ(DXGLSurfTable[1000]->flags, 0u);
  EXPECT_EQ(DXGLSurfTable[1003]->flags, 0u);
  EXPECT_EQ(DXGLSurfTable[1004], nullptr);
  EXPECT_FALSE(platform::GetHeadlessDisplay().FullScreen());
  // No listed mode is needed for a window (a dummy screen lists none at 800x600).
  EXPECT_EQ(DXGLModeCount, -1);

  // An extra surface outside the display's own slots shows that DXGLfree empties the whole table.
  ASSERT_EQ(DXGLmakeSurf(5, 10, 10, 0), 1);
  EXPECT_EQ(DXGLfree(), 1);
  for (int slot = 0; slot < kSurfSlotCount; ++slot) ASSERT_EQ(DXGLSurfTable[slot], nullptr) << slot;
  EXPECT_FALSE(platform::GetHeadlessDisplay().IsOpen());
}

TEST_F(DisplayTest, FullScreenDepthsAreTriedInOrder) {
  // 800x600 listed only at 16 bits: requested 32, then 32, 24, then 16.
  platform::GetHeadlessDisplay().SetModes({{1024, 768, 60, 32}, {800, 600, 60, 16}, {640, 480, 60, 32}});
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x304), 1);
  EXPECT_EQ(DXGLModeCount, 3);
  // The result is the index in the list, so the second entry gives 1; -2 means the mode is not
  // listed.
  EXPECT_EQ(DXGLfindMode(800, 600, 16), 1);
  EXPECT_EQ(DXGLfindMode(800, 600, 32), -2);
  EXPECT_TRUE(platform::GetHeadlessDisplay().FullScreen());
  EXPECT_EQ(platform::GetHeadlessDisplay().Mode().bitsPerPixel, 16);
  EXPECT_EQ(DXGLDisplayFormat[3], 16u);
  // 0xF800 is the red mask of a 5-6-5 pixel: the screen runs at 16 bits while the pages stay at
  // 32.
  EXPECT_EQ(DXGLDisplayFormat[4], 0xF800u);
  EXPECT_EQ(DXGLDisplaySettings.bpp, 32) << "the settings keep the depth asked for";
  EXPECT_EQ(DXGLSurfTable[1001]->bitsPerPixel, 32);
  EXPECT_EQ(DXGLSurfTable[1001]->flags, kSurfDib);

  // Full screen with the size not listed at all: the desktop mode, scaled.
  platform::GetHeadlessDisplay().SetModes({{1024, 768, 60, 32}});
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x304), 1);
  EXPECT_TRUE(platform::GetHeadlessDisplay().FullScreen());
  EXPECT_EQ(DXGLDisplayFormat[3], 32u);
}

TEST_F(DisplayTest, SwitchKeepsSurfacesAndTheCurrentPage) {
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  // An entry of zeros ends the table, so DXGLcellCount finds two cells here.
  const DXGLCell cells[] = {{0, 0, 8, 8, 4, 4}, {8, 0, 8, 8, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(DXGLmakeSurf(5, 40, 30, 0), 1);  // DIB
  Paint(5, 0x01000000);
  DXGLsetSurfName(5, "Graph\\bg01.png");
  // Set so that its loss can be seen: the name and these bits of a rebuilt surface do not come
  // back, while pixels, cells and colour key do.
  DXGLSurfTable[5]->modeBits = 0x30;
  ASSERT_EQ(DXGLsetCellTable(5, cells, 1), 1);
  ASSERT_EQ(DXGLmakeSurf(6, 17, 9, kSurfForceDD), 1);  // DirectDraw kind with a key
  Paint(6, 0x02000000);
  // Paint left the surface locked; it is unlocked here so that the switch meets it in its normal
  // state.
  DXGLlockSurf(6, 0);
  DXGLSurfTable[6]->colourKey = 0x00FF00FF;
  ASSERT_EQ(DXGLmakeSurf(7, 5, 5, kSurfHeap), 1);
  Paint(7, 0x03000000);
  DXGLsetSurfName(7, "heap");
  // Kept to compare addresses: a heap surface does not depend on the display, so its very record
  // has to survive, name included.
  DXGLSurf* heapRecord = DXGLSurfTable[7];
  Paint(1001, 0x04000000);
  Paint(1002, 0x05000000);

  // Goes to full screen and back to the window. The second round saves surfaces that were
  // themselves restored, so a loss that builds up would show.
  for (uint32_t flags : {0x304u, 0x300u}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, flags), 1);
    EXPECT_EQ(DXGLsurfacesSaved(), 0);
    EXPECT_EQ(DisplayReinit, 0);
    EXPECT_EQ(DXGLDisplaySettings.flags, flags);
    EXPECT_EQ(platform::GetHeadlessDisplay().FullScreen(), (flags & 4) != 0);

    ASSERT_EQ(DXGLisSurf(5), 1);
    EXPECT_TRUE(Painted(5, 0x01000000));
    EXPECT_STREQ(DXGLSurfTable[5]->name, "");
    EXPECT_EQ(DXGLSurfTable[5]->modeBits, 0u);
    EXPECT_EQ(DXGLSurfTable[5]->flags, kSurfDib);
    ASSERT_NE(DXGLSurfTable[5]->cells, nullptr);
    EXPECT_EQ(DXGLcellCount(DXGLSurfTable[5]->cells), 2);
    EXPECT_NE(DXGLSurfTable[5]->cellFlags & kCellsOwned, 0u);

    ASSERT_EQ(DXGLisSurf(6), 1);
    EXPECT_EQ(DXGLSurfTable[6]->flags, 0u);
    EXPECT_EQ(DXGLSurfTable[6]->colourKey, 0x00FF00FFu);
    // Has to stand before Painted, which locks the surface and so gives it a pixel pointer.
    EXPECT_EQ(DXGLSurfTable[6]->pixels, nullptr) << "restored unlocked";
    EXPECT_TRUE(Painted(6, 0x02000000));

    EXPECT_EQ(DXGLSurfTable[7], heapRecord) << "heap surfaces are left alone";
    EXPECT_STREQ(DXGLSurfTable[7]->name, "heap");
    EXPECT_TRUE(Painted(7, 0x03000000));

    EXPECT_TRUE(Painted(1001, 0x04000000)) << "the current page keeps its picture";
    EXPECT_EQ(DXGLSurfTable[1001]->flags, kSurfDib);
    EXPECT_TRUE(AllZero(1002)) << "the other page comes back empty";
    EXPECT_TRUE(AllZero(1003));
    // The switch emptied this page. Without new paint the check for zeros would prove nothing in
    // the second round.
    Paint(1002, 0x05000000);
  }
  // The restored page presents as it was.
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  // Pixel 3 of the first row was painted 0x04000003; presenting forces the alpha byte to 0xFF,
  // which gives 0xFF000003.
  EXPECT_EQ(platform::GetHeadlessDisplay().LastPage()[3], (0x04000000u + 3) | 0xFF000000u);
}

TEST_F(DisplayTest, BackupHeldOnlyOnce) {
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  ASSERT_EQ(DXGLmakeSurf(3, 4, 4, 0), 1);
  Paint(3, 9);
  EXPECT_EQ(DXGLrestoreSurfs(), 0) << "nothing saved yet";
  // Rebuilding is refused while no backup is held, since the surfaces would be lost with the old
  // display.
  EXPECT_EQ(DXGLreinit(nullptr, 800, 600, 32, 0x300), 0);
  ASSERT_EQ(DXGLbackupSurfs(), 1);
  EXPECT_EQ(DXGLisSurf(3), 0) << "pixels are in the heap copy between the steps";
  // A second backup is refused: the slots are empty by now, and saving them again would replace
  // the good copy with nothing.
  EXPECT_EQ(DXGLbackupSurfs(), 0);
  // A switch asked for now does not save again and still completes.
  EXPECT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x304), 1);
  EXPECT_EQ(DXGLsurfacesSaved(), 0);
  EXPECT_TRUE(Painted(3, 9));
}

}  // namespace

#include "core/window.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

// The engine core's own switches drive the device: the picture survives a
// trip to full screen and back, and a display reset in the same mode.
TEST_F(DisplayTest, EngineSwitchesKeepThePicture) {
  // The window state and the message queue are global and not covered by the fixture, so this test
  // resets them at both ends.
  WindowReset();
  platform::MessageQueueReset();
  MainWnd = &platform::GetWindow();  // the headless window
  ASSERT_EQ(DXGLinit(MainWnd, 800, 600, 32, 0x300), 1);
  ASSERT_EQ(DXGLmakeSurf(40, 16, 16, 0), 1);
  Paint(40, 0x07000000);
  Paint(1001, 0x08000000);
  // Delivers waiting messages until the queue is empty. PeekMessage is asked first so that
  // GetMessage is not called with nothing to fetch.
  auto settle = [] {
    platform::Msg msg;
    while (platform::PeekMessage(&msg) && platform::GetMessage(&msg)) WndDispatch(msg);
  };
  EXPECT_EQ(WndToFullScreen(), 1);
  // The results are checked after the messages of the switch have been handled; by then
  // DisplaySwitching has to be back at 0.
  settle();
  EXPECT_TRUE(platform::GetHeadlessDisplay().FullScreen());
  EXPECT_EQ(DXGLDisplaySettings.flags & 4, 4u);
  EXPECT_TRUE(Painted(40, 0x07000000));
  EXPECT_TRUE(Painted(1001, 0x08000000));
  EXPECT_EQ(DisplaySwitching, 0);
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(WndToWindowed(), 1);
  settle();
  EXPECT_FALSE(platform::GetHeadlessDisplay().FullScreen());
  EXPECT_TRUE(Painted(40, 0x07000000));
  EXPECT_TRUE(Painted(1001, 0x08000000));
  EXPECT_EQ(WndResetDisplay(), 1);
  EXPECT_TRUE(Painted(1001, 0x08000000));
  ASSERT_NE(platform::GetHeadlessDisplay().LastPage(), nullptr) << "the reset presents the page";
  // Index 801 on a page 800 wide is x 1, y 1, painted as the salt plus 1001. Looking into the
  // second row also shows that rows are laid out correctly.
  EXPECT_EQ(platform::GetHeadlessDisplay().LastPage()[801], (0x08000000u + 1001) | 0xFF000000u);
  WindowReset();
  // Clears the global pointer so that later tests do not find a window they never set.
  MainWnd = nullptr;
  platform::MessageQueueReset();
}

}  // namespace
