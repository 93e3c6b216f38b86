// The SDL window on SDL's dummy video driver: what the engine asks of it and
// the messages its events become.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "core/app.h"
#include "core/window.h"
#include "graphics/display.h"
#include "graphics/surface.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/window.h"

namespace {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // an explicit choice (x11 under Xvfb) is kept
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::MessageQueueReset();
    ASSERT_TRUE(platform::InstallSdlPlatform());
  }
  void TearDown() override {
    platform::GetWindow().Destroy();
    platform::ShutdownSdlPlatform();
    platform::MessageQueueReset();
  }
  // Pumps, then takes the first posted message.
  bool Next(platform::Msg* m) {
    platform::GetWindow().PumpEvents();
    return platform::PeekMessage(m) && platform::GetMessage(m);
  }
  void PushKey(SDL_Keycode key, Uint16 mod) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = SDL_GetWindowID(platform::SdlMainWindow());
    ev.key.keysym.sym = key;
    ev.key.keysym.mod = mod;
    SDL_PushEvent(&ev);
  }
};

TEST_F(SdlWindowTest, CreatedHiddenWithTitleAndClientSize) {
  platform::Window& w = platform::GetWindow();
  ASSERT_TRUE(w.Create("QEX", 800, 600));
  ASSERT_NE(platform::SdlMainWindow(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(platform::SdlMainWindow()), "QEX");
  EXPECT_FALSE(w.Shown());
  int32_t cw = 0, ch = 0;
  w.ClientSize(&cw, &ch);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);
  w.Show(true);
  EXPECT_TRUE(w.Shown());
  platform::DesktopInfo d = w.Desktop();
  EXPECT_GT(d.width, 0);
  EXPECT_GT(d.height, 0);
}

TEST_F(SdlWindowTest, FullScreenAndBackKeepsTheClientSize) {
  platform::Window& w = platform::GetWindow();
  ASSERT_TRUE(w.Create("QEX", 800, 600));
  w.Show(true);
  w.SetFullScreen(true);
  EXPECT_TRUE(w.FullScreen());
  w.SetFullScreen(false);
  EXPECT_FALSE(w.FullScreen());
  int32_t cw = 0, ch = 0;
  w.ClientSize(&cw, &ch);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);
}

TEST_F(SdlWindowTest, EventsBecomeWindowMessages) {
  platform::Window& w = platform::GetWindow();
  ASSERT_TRUE(w.Create("QEX", 800, 600));
  w.Show(true);
  while (SDL_PollEvent(nullptr)) w.PumpEvents();  // what showing the window brought
  platform::MessageQueueReset();

  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    uint64_t vk;  // 0 = no message
  } cases[] = {{SDLK_RETURN, KMOD_LALT, platform::VK_RETURN}, {SDLK_KP_ENTER, KMOD_RALT, platform::VK_RETURN},
               {SDLK_F4, KMOD_LALT, platform::VK_F4},        {SDLK_F10, KMOD_NONE, platform::VK_F10},
               {SDLK_RETURN, KMOD_NONE, 0},                  {SDLK_F4, KMOD_NONE, 0}};
  platform::Msg m;
  for (const Case& c : cases) {
    PushKey(c.key, c.mod);
    if (c.vk) {
      ASSERT_TRUE(Next(&m)) << c.key;
      EXPECT_EQ(m.message, platform::WM_SYSKEYDOWN);
      EXPECT_EQ(m.wParam, c.vk);
    } else {
      EXPECT_FALSE(Next(&m)) << c.key;
    }
  }

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = SDL_GetWindowID(platform::SdlMainWindow());
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  ASSERT_TRUE(Next(&m));
  EXPECT_EQ(m.message, platform::WM_SYSCOMMAND);
  EXPECT_EQ(m.wParam, platform::SC_CLOSE);
}

TEST_F(SdlWindowTest, MessageBoxWithoutAScreenAnswersItsLastButton) {
  // The dummy driver cannot show a box: the answer is the safe one.
  EXPECT_EQ(platform::GetMessageBox().Show("text", "QEX", platform::MB_YESNO), platform::IDNO);
  EXPECT_EQ(platform::GetMessageBox().Show("text", "QEX", platform::MB_OK), platform::IDOK);
}

TEST_F(SdlWindowTest, AltEnterSwitchesTheRealWindowAndBack) {
  AppReset();
  WindowReset();
  ASSERT_EQ(WndCreate(nullptr, nullptr, 1), 1);
  ASSERT_NE(DXGLinit(MainWnd, 800, 600, 32, 0x300), 0);
  MainWnd->Show(true);
  SDL_Window* sdl = platform::SdlMainWindow();
  auto settle = [] {
    platform::Msg m;
    for (int i = 0; i < 10; ++i)
      while (platform::PeekMessage(&m) && platform::GetMessage(&m)) WndDispatch(m);
  };
  WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  settle();
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(DisplaySwitching, 0);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_TRUE(MainWnd->Shown());
  WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  settle();
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_TRUE(MainWnd->Shown());
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  DXGLfree();
  DXGLdisplayReset();
  DXGLsurfReset();
  WindowReset();
  AppReset();
}

}  // namespace
