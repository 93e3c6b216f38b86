// The SDL input source on SDL's dummy video driver: scan codes, both edges
// of a quick press, and SDL's own key repeats left out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/input.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/window.h"

namespace {

// Gives each test the SDL platform with a window on show. Focus is waited for but not required
// here, so a test that needs it has to check HasFocus itself.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a video driver chosen outside, while the 1 below forces the dummy audio
    // driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(platform::InstallSdlPlatform());
    ASSERT_TRUE(platform::GetWindow().Create("QEX", 800, 600));
    platform::GetWindow().Show(true);
    window = platform::SdlMainWindow();
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    // Focus arrives through SDL's events, so they are pumped while waiting, for at most 50 times
    // 10 ms, half a second.
    for (int i = 0; i < 50 && !platform::GetInputSource().HasFocus(); ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
  }
  void TearDown() override {
    platform::GetWindow().Destroy();
    platform::ShutdownSdlPlatform();
  }
  // Queues a key event as SDL would report it, with the scan code but no key symbol. SDL copies
  // the event, so a local one is enough.
  void PushKey(SDL_Scancode sc, bool down, int repeat = 0) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = SDL_GetWindowID(window);
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = static_cast<Uint8>(repeat);
    ev.key.keysym.scancode = sc;
    SDL_PushEvent(&ev);
  }
  SDL_Window* window = nullptr;
};

TEST_F(SdlInputTest, QuickPressGivesBothEdgesAndRepeatsAreDropped) {
  platform::InputSource& in = platform::GetInputSource();
  if (!in.HasFocus()) GTEST_SKIP() << "this video driver gives the window no focus";
  ASSERT_TRUE(in.DeviceCreate(platform::InputDevice::kKeyboard, 0));
  ASSERT_TRUE(in.DeviceAcquire(platform::InputDevice::kKeyboard, 0, true));
  PushKey(SDL_SCANCODE_RETURN, true);
  PushKey(SDL_SCANCODE_RETURN, true, 1);
  PushKey(SDL_SCANCODE_KP_ENTER, true);
  PushKey(SDL_SCANCODE_RETURN, false);
  PushKey(SDL_SCANCODE_RCTRL, true);
  in.BeginFrame();
  std::vector<platform::KeyEvent> events;
  ASSERT_TRUE(in.KeyboardReadEvents(events, 256));
  // Five events were pushed and four arrive, as the repeat of Return is dropped.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].scan, 0x1C);
  EXPECT_TRUE(events[0].down);
  // Extended keys have 0x80 added to the code of their plain twin: keypad Enter is 0x1C + 0x80 =
  // 0x9C, and right Ctrl is 0x1D + 0x80 = 0x9D.
  EXPECT_EQ(events[1].scan, 0x9C);
  EXPECT_EQ(events[2].scan, 0x1C);
  EXPECT_FALSE(events[2].down);
  EXPECT_EQ(events[3].scan, 0x9D);
  uint8_t state[256];
  ASSERT_TRUE(in.KeyboardReadState(state));
  // Return was released within the frame and reads as up, while keypad Enter is still held; the
  // press of Return survives only in KeyAsyncState below.
  EXPECT_EQ(state[0x1C], 0);
  EXPECT_EQ(state[0x9C], 0x80);
  EXPECT_EQ(in.KeyAsyncState(0x1C), platform::kAsyncPressedSince);
}

TEST_F(SdlInputTest, PointerInLogicalCoordinatesAndCursorsCanBeMade) {
  platform::InputSource& in = platform::GetInputSource();
  int32_t x = -1, y = -1;
  in.MousePosition(&x, &y);  // wherever it is, it must not fail
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0) GTEST_SKIP() << "no cursors on the dummy driver";
  platform::CursorService& cursors = platform::GetCursorService();
  platform::CursorPicture p;
  p.images.resize(2);
  for (auto& im : p.images) {
    im.width = im.height = 4;
    im.pixels.assign(16, 0xFF00FF00);
  }
  // Two steps, showing picture 0 and then picture 1 for one tick each; the two lists run in
  // parallel.
  p.step_image = {0, 1};
  p.step_ticks = {1, 1};
  in.MouseWarp(100, 50);
  // The warp may reach the input source only as an SDL event, so it is pumped before the position
  // is read.
  SDL_PumpEvents();
  in.MousePosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  int handle = cursors.Create(p);
  ASSERT_NE(handle, 0);
  cursors.Show(handle);
  cursors.Animate(100);
  cursors.Animate(200);
  // The arrow replaces the animated cursor first, so that the one destroyed next is not on show.
  cursors.Show(cursors.SystemArrow());
  cursors.Destroy(handle);
  cursors.Show(0);
}

}  // namespace
