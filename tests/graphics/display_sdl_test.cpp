/*
 * Runs the display functions on the SDL backend with SDL's dummy video driver, so no real screen
 * is needed. The fixture makes a hidden window, hands it to the backend and installs that backend
 * as the platform's display. The tests then draw into page 1001, present it and read the pixels
 * back from the window's renderer.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "graphics/display.h"
#include "graphics/present.h"
#include "platform/display.h"
#include "platform/sdl/display_sdl.h"

namespace {

class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the video subsystem starts, because SDL picks its driver at that moment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("QEX", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    platform::SdlDisplayUseWindow(window_);
    platform::SetDisplay(platform::SdlDisplay());
    DXGLdisplayReset();
    DXGLpresentReset();
  }
  // Undoes SetUp in reverse: the display is reset while backend and window still exist, and the
  // window goes before the video subsystem. It also runs when SetUp stopped early, hence the check
  // for a null window.
  void TearDown() override {
    DXGLdisplayReset();
    platform::SetDisplay(nullptr);
    platform::SdlDisplayUseWindow(nullptr);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(SdlDisplayTest, PresentsThePageOnADummyScreen) {
  // The dummy screen lists 1024x768 only; a window of 800x600 still opens.
  platform::DisplayMode modes[8];
  ASSERT_TRUE(platform::GetDisplay().Open(nullptr));
  const int n = platform::GetDisplay().ListModes(modes, 8);
  ASSERT_GE(n, 1);
  platform::GetDisplay().Close();

  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  EXPECT_EQ(DXGLModeCount, n);
  EXPECT_EQ(DXGLfindMode(800, 600, 32), -2);
  ASSERT_EQ(DXGLfillRect(1001, nullptr, 0xFF336699), 1);
  // Left, top, right and bottom: the pixel at x 15, y 25 read below, index 25 x 800 + 15, falls
  // inside the box.
  const DXGLRect box{10, 20, 30, 40};
  ASSERT_EQ(DXGLfillRect(1001, &box, 0xFFFF0000), 1);
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  EXPECT_EQ(DXGLDeviceLost, 0);

  SDL_Renderer* renderer = SDL_GetRenderer(window_);
  ASSERT_NE(renderer, nullptr);
  std::vector<uint32_t> shown(800 * 600);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 800 * 4), 0)
      << SDL_GetError();
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(shown[25 * 800 + 15] & 0xFFFFFF, 0xFF0000u);

  // Full screen and back keep the picture.
  EXPECT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x304), 1);
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  EXPECT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x300), 1);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  // Fetched again because a mode change may replace the renderer, and the old pointer would then
  // dangle.
  renderer = SDL_GetRenderer(window_);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 800 * 4), 0);
  EXPECT_EQ(shown[25 * 800 + 15] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown[599 * 800 + 799] & 0xFFFFFF, 0x336699u);
}

TEST_F(SdlDisplayTest, DeviceResetMarksTheDeviceLost) {
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  ASSERT_EQ(DXGLpresent(0, nullptr, 1), 1);
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  // Puts the event SDL sends for a lost device into the queue; the next present has to notice it,
  // return 0 and set DXGLDeviceLost.
  SDL_PushEvent(&reset);
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  EXPECT_EQ(DXGLDeviceLost, 1);
  // Rebuilding the display in the same mode presents again.
  DXGLDeviceLost = 0;
  EXPECT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x300), 1);
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 1);
  // Empties the queue so that no event from here reaches a later test.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
