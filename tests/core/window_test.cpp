/*
 * Sends messages straight to the window procedure and checks the engine's globals, the calls
 * recorded by the test window and the posted messages. A switch between window and full screen
 * runs in two halves: the first happens inside the call and posts WM_APP_MODECHANGED, the second
 * when DispatchAll delivers that message. Tests of the state in between must therefore look before
 * they dispatch. The path tests at the end need no window and check only where a long path is cut.
 */
#include <string>

#include "engine_fixture.h"
#include "core/system_requests.h"
#include "graphics/display.h"
#include "sound/movie/movie.h"

namespace {

using platform::Msg;

class WindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    OpenWindow();
    DisplaySwitched = 0;
  }
  int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
    return WndProc(MainWnd, message, wParam, lParam);
  }
  int Pending(uint32_t message) {
    // Counts the posted messages of one kind without disturbing the queue's order.
    int n = 0;
    // Messages are put back only after the queue is empty; reposting inside the loop would keep it
    // from ever ending.
    std::vector<Msg> taken;
    Msg m;
    while (platform::PeekMessage(&m) && platform::GetMessage(&m)) {
      if (m.message == message) ++n;
      taken.push_back(m);
    }
    for (const Msg& t : taken) platform::PostMessage(t.message, t.wParam, t.lParam);
    return n;
  }
};

TEST_F(WindowTest, AltEnterSwitchesToFullScreenAndBack) {
  WndPosSave(120, 80);
  MainWnd->MoveOuter(120, 80);
  EXPECT_EQ(Send(platform::WM_SYSKEYDOWN, platform::VK_RETURN), 0);
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(DisplaySwitching, 1);  // until the second half runs
  EXPECT_FALSE(window.Shown());
  EXPECT_TRUE(window.FullScreen());
  EXPECT_EQ(DXGLDisplaySettings.flags & 0x4, 0x4u);
  EXPECT_EQ(DisplaySwitched, 1);
  EXPECT_EQ(EngineActive, 1);
  EXPECT_EQ(Pending(WM_APP_MODECHANGED), 1);

  ASSERT_TRUE(DispatchAll());
  EXPECT_EQ(DisplaySwitching, 0);
  EXPECT_TRUE(window.Shown());
  EXPECT_EQ(IGblFlgTest(21), 1);
  EXPECT_EQ(Reg[31], 1);

  // Cleared so that the 1 expected below can only come from the switch back to a window.
  Reg[31] = 0;
  Send(platform::WM_SYSKEYDOWN, platform::VK_RETURN);
  ASSERT_TRUE(DispatchAll());
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_FALSE(window.FullScreen());
  EXPECT_EQ(DXGLDisplaySettings.flags & 0x4, 0u);
  EXPECT_EQ(IGblFlgTest(21), 0);
  EXPECT_EQ(Reg[31], 1);
  // Back where the window was before full screen.
  EXPECT_EQ(window.x, 120);
  EXPECT_EQ(window.y, 80);
}

TEST_F(WindowTest, AltEnterDuringASwitchOnlyResetsTriggers) {
  Send(platform::WM_SYSKEYDOWN, platform::VK_RETURN);
  // The first switch has already set this to 1. Clearing it shows that the second Alt+Enter sets
  // it again, while the mode and the single pending message stay as they were.
  DisplaySwitched = 0;
  Send(platform::WM_SYSKEYDOWN, platform::VK_RETURN);
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(DisplaySwitched, 1);
  EXPECT_EQ(Pending(WM_APP_MODECHANGED), 1);
}

TEST_F(WindowTest, SwitchesRefuseWhenAlreadyThere) {
  window.calls.clear();
  EXPECT_EQ(WndToWindowed(), 1);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(Pending(WM_APP_MODECHANGED), 0);
  WndToFullScreen();
  ASSERT_TRUE(DispatchAll());
  window.calls.clear();
  EXPECT_EQ(WndToFullScreen(), 1);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(Pending(WM_APP_MODECHANGED), 0);
}

TEST_F(WindowTest, LosingTheForegroundInFullScreenGoesToAWindow) {
  struct Case {
    // A null flag is the plain case, in which the switch happens; each of the other flags must
    // hold it back on its own.
    int32_t* flag;
    bool switches;
  } cases[] = {{nullptr, true}, {&DisplayReinit, false}, {&AppQuitting, false}, {&MovieClosing, false}};
  for (const Case& c : cases) {
    // Every round starts from full screen by hand, because the first one ends in a window.
    FullScreenFlag = 1;
    DisplaySwitching = 0;
    if (c.flag) *c.flag = 1;
    Send(platform::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(FullScreenFlag, c.switches ? 0 : 1);
    EXPECT_EQ(AppForeground, 0);
    if (c.flag) *c.flag = 0;
    ASSERT_TRUE(DispatchAll());
  }
  Send(platform::WM_ACTIVATEAPP, 1);
  EXPECT_EQ(AppForeground, 1);
}

TEST_F(WindowTest, CloseBoxAsksTheScriptsAndClosesNothing) {
  int32_t header[kSysHookWords] = {static_cast<int32_t>(kHookActive), 0, 0, 0, 0x100};  // cancel closes group 1
  SysHookCtrl(1, 1, 0, header);
  EXPECT_EQ(Send(platform::WM_SYSCOMMAND, platform::SC_CLOSE), 0);
  EXPECT_EQ(Reg[10], 0);
  // The close box only queues a request and leaves Reg[10] at 0, whereas Alt+F4 sets that register
  // to 1.
  EXPECT_EQ(SysReqQueue.count, 1);
  EXPECT_EQ(AppRunning, 1);
  EXPECT_TRUE(window.Exists());
  EXPECT_TRUE(DispatchAll());
  Reg[10] = 1;
  EXPECT_EQ(Send(platform::WM_SYSCOMMAND, platform::SC_CLOSE), 0);
  EXPECT_TRUE(DispatchAll());
}

TEST_F(WindowTest, AltF4RequestsTheQuit) {
  EXPECT_EQ(Send(platform::WM_SYSKEYDOWN, platform::VK_F4), 0);
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(Send(platform::WM_SYSKEYDOWN, platform::VK_F10), 0);
  EXPECT_EQ(Send(platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE), 0);
  EXPECT_EQ(Send(platform::WM_SETCURSOR), 1);
}

TEST_F(WindowTest, CloseAndDestroyWithoutTheLoop) {
  AppRunning = 0;
  Send(platform::WM_CLOSE);
  EXPECT_TRUE(DispatchAll());  // nothing happened
  // Destroying the window posts the quit message even though the loop flag is already 0, and
  // DispatchAll reports that message by returning false.
  Send(platform::WM_DESTROY);
  EXPECT_FALSE(DispatchAll());  // the quit message still comes
}

TEST_F(WindowTest, CloseInFullScreenLeavesItAndRemembers) {
  WndToFullScreen();
  ASSERT_TRUE(DispatchAll());
  Send(platform::WM_CLOSE);
  EXPECT_EQ(FullScreenFlag, 0);
  // Flag 21 holds the player's choice of full screen, so it stays 1 although closing has just put
  // the window back.
  EXPECT_EQ(IGblFlgTest(21), 1);
  EXPECT_EQ(AppRunning, 0);
  EXPECT_EQ(EngineActive, 0);
  EXPECT_FALSE(window.Shown());
  // The switch's own message must not clear the choice while quitting.
  EXPECT_FALSE(DispatchAll());
  EXPECT_EQ(IGblFlgTest(21), 1);
}

TEST_F(WindowTest, MoveStoresThePositionOnlyAt800x600) {
  MainWnd->MoveOuter(33, 44);
  Send(platform::WM_MOVE);
  // Positions are stored with 0x10000 added, which leaves 0 free to mean "never stored": 33
  // becomes 65569.
  EXPECT_EQ(IGblValRead(11), 33 + 0x10000);
  EXPECT_EQ(IGblValRead(12), 44 + 0x10000);
  window.client_width = 640;  // as during a switch
  MainWnd->MoveOuter(1, 2);
  Send(platform::WM_MOVE);
  EXPECT_EQ(IGblValRead(11), 33 + 0x10000);
}

struct RestoreCase {
  const char* name;
  int32_t stored_x, stored_y;  // global values 11 and 12
  int32_t x, y;                // where the window goes
};

TEST_F(WindowTest, StoredPositionIsKeptOnTheWorkArea) {
  // Desktop 1024 x 768 with a task bar of 40 at the bottom; frame 3/26/3/3,
  // so the window is 806 x 629 and the caption 23 high.
  window.desktop.work_area = {0, 0, 1024, 728};
  DesktopSize = {1024, 768};
  // The edge cases lie just past the limit. The client middle is 3 + 400 from the window's left
  // edge, so -404 puts it at -1 and 621 at 1024. The caption's middle is 3 + 11 below the top, so
  // -15 gives -1 and 714 gives 728. Centring uses the whole desktop height of 768, not the work
  // area.
  const RestoreCase cases[] = {
      {"never stored: centred", 0, 0, (1024 - 806) / 2, (768 - 629) / 2},
      {"stored: kept", 0x10000 + 50, 0x10000 + 60, 50, 60},
      {"negative: kept while the client middle is on screen", 0x10000 - 300, 0x10000 + 10, -300, 10},
      {"client middle left of the work area", 0x10000 - 404, 0x10000 + 10, 0, 10},
      {"client middle beyond the right edge", 0x10000 + 621, 0x10000 + 10, 1024 - 806, 10},
      {"caption above the top", 0x10000 + 10, 0x10000 - 15, 10, 0},
      {"caption below the bottom", 0x10000 + 10, 0x10000 + 714, 10, 728 - 629},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    IGblValWrite(11, c.stored_x);
    IGblValWrite(12, c.stored_y);
    // No case expects -1, so an output that was never written shows up as a failure.
    int32_t x = -1, y = -1;
    WndPosRestore(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // The position actually used is written back, even when nothing was stored before. For -300
    // the stored value is 65236.
    EXPECT_EQ(IGblValRead(11), static_cast<int32_t>(static_cast<uint32_t>(c.x) + 0x10000u));
  }
}

TEST_F(WindowTest, WheelMessagesAddUp) {
  // WM_MOUSEWHEEL carries its distance in the high word of wParam. The cast to 16 bits turns -240
  // into 0xFF10 and keeps the sign from spilling into the bits above.
  Send(platform::WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16);
  EXPECT_EQ(WheelAccum, -240);
  WheelMsgId = 0;
  Send(platform::kRegisteredMessageBase, 120);  // no registered wheel message: not taken
  EXPECT_EQ(WheelAccum, -240);
  WheelMsgId = platform::RegisterWindowMessage("MSWHEEL_ROLLMSG");
  // The registered message carries the distance as a full 32-bit value in wParam, without the
  // shift: -240 - 120 = -360.
  Send(WheelMsgId, static_cast<uint64_t>(static_cast<uint32_t>(-120)));
  EXPECT_EQ(WheelAccum, -360);
}

TEST_F(WindowTest, ScreenSaverSuppressionOnlyWhileActive) {
  Msg m{platform::WM_SYSCOMMAND, platform::SC_SCREENSAVE, 0};
  MessageHook(&m);
  EXPECT_EQ(m.wParam, platform::SC_SCREENSAVE);
  EXPECT_EQ(MsgHookSet(MainWnd, 1, 1), 1);
  MessageHook(&m);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(MsgHookSet(MainWnd, 1, 0), 1);
  // The hook set wParam to 0 above, so the command has to be restored before the hook is tried
  // while switched off.
  m.wParam = platform::SC_SCREENSAVE;
  MessageHook(&m);
  EXPECT_EQ(m.wParam, platform::SC_SCREENSAVE);
  EXPECT_EQ(MsgHookSet(MainWnd, 0, 1), 0);
}

TEST_F(WindowTest, ResetDisplayKeepsModeAndPostsNothing) {
  window.calls.clear();
  CursorPos = {12, 34};
  EXPECT_EQ(WndResetDisplay(), 1);
  // Unlike a change of mode, a reset is complete when the call returns: the switching flag is
  // already 0 and no second half is waiting in the queue.
  EXPECT_EQ(DisplaySwitching, 0);
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(Pending(WM_APP_MODECHANGED), 0);
  EXPECT_EQ(SwitchCursorPos[0], 12);
  for (const std::string& c : window.calls) EXPECT_NE(c, "hide");
}

TEST(PathCut, AnsiKeepsDoubleByteCharactersWhole) {
  EXPECT_EQ(CutAnsiPath(std::string(259, 'a')).size(), 259u);
  EXPECT_EQ(CutAnsiPath(std::string(300, 'a')).size(), 259u);
  // A lead byte at 258 would lose its trail byte: the text ends before it.
  std::string s(258, 'a');
  // Byte 259 would be the lead byte 0x83 and its trail byte would be number 260, one past the
  // limit, so both are dropped and 258 bytes remain.
  s += "\x83\x41zz";
  EXPECT_EQ(CutAnsiPath(s).size(), 258u);
  std::string t(257, 'a');
  // Here the pair takes bytes 258 and 259 and just fits, so only the z's are cut.
  t += "\x95\x5Czzz";  // a trail byte of 0x5C is part of its character
  EXPECT_EQ(CutAnsiPath(t).size(), 259u);
}

TEST(PathCut, WideKeepsSurrogatePairsWhole) {
  EXPECT_EQ(CutWidePath(std::u16string(300, u'a')).size(), 259u);
  std::u16string s(258, u'a');
  // The same limit counted in UTF-16 units: the high surrogate would be unit 259 and the low one
  // would be lost, so the cut comes before the pair.
  s += u"\xD83D\xDE00zz";
  EXPECT_EQ(CutWidePath(s).size(), 258u);
}

}  // namespace
