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

// Installs the SDL platform around each test but makes no window, since the tests create what they
// need. The message queue outlives a test, so it is emptied at both ends.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // an explicit choice (x11 under Xvfb) is kept
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::MessageQueueReset();
    ASSERT_TRUE(platform::InstallSdlPlatform());
  }
  void TearDown() override {
    // The window goes first because it belongs to SDL, which the next call shuts down.
    platform::GetWindow().Destroy();
    platform::ShutdownSdlPlatform();
    platform::MessageQueueReset();
  }
  // Pumps, then takes the first posted message.
  bool Next(platform::Msg* m) {
    platform::GetWindow().PumpEvents();
    // GetMessage is called only when a message is known to be waiting. The result is also false
    // for WM_QUIT.
    return platform::PeekMessage(m) && platform::GetMessage(m);
  }
  // Queues a key press by symbol and modifiers, leaving the scan code at zero.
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
  // Creation alone must not put the window on screen; that takes Show.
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
  // The size from before full screen has to come back, not that of the desktop.
  w.ClientSize(&cw, &ch);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);
}

TEST_F(SdlWindowTest, EventsBecomeWindowMessages) {
  platform::Window& w = platform::GetWindow();
  ASSERT_TRUE(w.Create("QEX", 800, 600));
  w.Show(true);
  while (SDL_PollEvent(nullptr)) w.PumpEvents();  // what showing the window brought
  // Messages already made from those events go too, or the first Next could return one of them
  // instead of the key's.
  platform::MessageQueueReset();

  // Enter and F4 give a system key message only together with Alt, either Alt key will do, and
  // keypad Enter counts as Enter. F10 is a system key by itself.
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
  // Closing the window arrives as a command that the window procedure can act on, not as a quit.
  EXPECT_EQ(m.message, platform::WM_SYSCOMMAND);
  EXPECT_EQ(m.wParam, platform::SC_CLOSE);
}

TEST_F(SdlWindowTest, MessageBoxWithoutAScreenAnswersItsLastButton) {
  // The dummy driver cannot show a box: the answer is the safe one.
  EXPECT_EQ(platform::GetMessageBox().Show("text", "QEX", platform::MB_YESNO), platform::IDNO);
  EXPECT_EQ(platform::GetMessageBox().Show("text", "QEX", platform::MB_OK), platform::IDOK);
}

TEST_F(SdlWindowTest, AltEnterSwitchesTheRealWindowAndBack) {
  // The engine keeps its window and display state in globals such as MainWnd and FullScreenFlag,
  // so the test starts from a reset and ends with one.
  AppReset();
  WindowReset();
  ASSERT_EQ(WndCreate(nullptr, nullptr, 1), 1);
  ASSERT_NE(DXGLinit(MainWnd, 800, 600, 32, 0x300), 0);
  MainWnd->Show(true);
  SDL_Window* sdl = platform::SdlMainWindow();
  // Dispatches what a switch has posted, including messages posted while handling others: the
  // inner loop runs until the queue is empty or a quit comes.
  auto settle = [] {
    platform::Msg m;
    for (int i = 0; i < 10; ++i)
      while (platform::PeekMessage(&m) && platform::GetMessage(&m)) WndDispatch(m);
  };
  // The key goes straight to the window procedure, so this test does not rely on SDL's key events.
  WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  settle();
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(DisplaySwitching, 0);
  // The desktop full-screen flag is made of several bits and contains the plain full-screen bit,
  // so the masked value is compared with the whole flag; a test for non-zero would accept the
  // other mode too.
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_TRUE(MainWnd->Shown());
  WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  settle();
  EXPECT_EQ(FullScreenFlag, 0);
  // Both full-screen modes set this bit, so zero rules out either.
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_TRUE(MainWnd->Shown());
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // The display is freed while its window still exists, and only then is the state behind them
  // reset.
  DXGLfree();
  DXGLdisplayReset();
  DXGLsurfReset();
  WindowReset();
  AppReset();
}

// The one mapping of the window and the input source: the renderer's scale
// and letterbox both ways, one to one while a window has no renderer.
TEST_F(SdlWindowTest, LogicalAndWindowPositionsMapThroughScaleAndLetterbox) {
  // The window position is the middle of the logical pixel. At 1600x1200 the scale is 2, so x =
  // 100 gives 100.5 * 2 = 201, and 201 / 2 falls back into 100. At 1000x600 the scale is 1 and the
  // bars are (1000 - 800) / 2 = 100 wide, so 799 gives 899.
  struct Case {
    int windowW, windowH;
    int32_t x, y;      // logical
    int wx, wy;        // the window pixel under it
  } cases[] = {
      {1600, 1200, 100, 50, 201, 101},  // twice the size
      {1000, 600, 0, 0, 100, 0},        // bars of 100 pixels left and right
      {1000, 600, 799, 599, 899, 599},
  };
  for (const Case& c : cases) {
    SDL_Window* w = SDL_CreateWindow("map", 0, 0, c.windowW, c.windowH, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    // The software renderer needs no graphics hardware, which lets this run on the dummy driver.
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    // This makes SDL scale and letterbox the page, which is what the mapping has to follow.
    ASSERT_EQ(SDL_RenderSetLogicalSize(r, 800, 600), 0);
    int wx = -1, wy = -1;
    platform::SdlLogicalToWindow(w, c.x, c.y, &wx, &wy);
    EXPECT_EQ(wx, c.wx) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(wy, c.wy) << c.windowW << "x" << c.windowH;
    int32_t x = -1, y = -1;
    platform::SdlWindowToLogical(w, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(y, c.y) << c.windowW << "x" << c.windowH;
    // Left of the page, in a bar, is left of logical 0.
    if (c.windowW * 600 > c.windowH * 800) {
      // Only the 1000x600 window gets here, as 1000 * 600 exceeds 600 * 800, while for 1600x1200
      // both products are equal and there are no bars. Window x = 0 lies 100 pixels left of the
      // page, so the result must be negative and not clamped to 0.
      platform::SdlWindowToLogical(w, 0, c.wy, &x, &y);
      EXPECT_LT(x, 0);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
  }
  // With no renderer there is no scale to apply, so positions must pass through unchanged although
  // the window is not 800x600.
  SDL_Window* bare = SDL_CreateWindow("bare", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
  ASSERT_NE(bare, nullptr);
  int wx = 0, wy = 0;
  platform::SdlLogicalToWindow(bare, 5, 7, &wx, &wy);
  EXPECT_EQ(wx, 5);
  EXPECT_EQ(wy, 7);
  int32_t x = 0, y = 0;
  platform::SdlWindowToLogical(bare, 5, 7, &x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  SDL_DestroyWindow(bare);
}

}  // namespace
